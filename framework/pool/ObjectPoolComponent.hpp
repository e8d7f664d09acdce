#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/scene/Object.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/parts/ObjectPoolPart.hpp"
#include "framework/pool/IObjectPool.hpp"
#include "framework/pool/ObjectPoolBase.hpp"

namespace QuorvelFramework::Runtime {

// Keeps reusable objects (ambient traffic, people, birds, short effects) so that play does not
// make and destroy them over and over. Each pool is a free list with the age of every object in
// use: free objects are handed out oldest-freed first, and an object in use longer than the
// pool's auto-release time goes back by itself. Pools only hold handles; a pooled object that
// the scene destroyed is dropped. Every pool is aged once per frame by the scaled step, so
// nothing ages while the game is paused. Main thread only.
class ObjectPoolComponent : public QuorvelFrameworkComponent, public ObjectPoolPart {
  public:
    // One pooled object and the seconds it has spent in use since it was last handed out.
    template <class T>
    class Object {
      public:
        explicit Object(T* target) : m_Target(target) {}
        T* Peek() const { return m_Target.Get(); }
        T* Spawn() {
            m_UseTime = 0.0f;
            return Peek();
        }
        Engine::Ref<T> m_Target;
        float m_UseTime = 0.0f;
    };

    template <class T>
    class ObjectPool final : public ObjectPoolBase, public IObjectPool<T> {
      public:
        ObjectPool(std::string name, float autoReleaseTime, std::int32_t capacity)
            : ObjectPoolBase(std::move(name)),
              m_Capacity(capacity),
              m_AutoReleaseTime(autoReleaseTime) {}

        const std::string& Name() const override { return ObjectPoolBase::Name(); }
        std::string FullName() const override { return ObjectPoolBase::FullName(); }
        const std::type_info& ObjectType() const override { return typeid(T); }
        std::int32_t Count() const override { return RecycleCount() + SpawnCount(); }
        std::int32_t RecycleCount() const override {
            return static_cast<std::int32_t>(m_RecycleObjects.size());
        }
        std::int32_t SpawnCount() const override {
            return static_cast<std::int32_t>(m_SpawnObjects.size());
        }
        float AutoReleaseTime() const override { return m_AutoReleaseTime; }
        void AutoReleaseTime(float seconds) override { m_AutoReleaseTime = seconds; }
        std::int32_t Capacity() const override { return m_Capacity; }
        void Capacity(std::int32_t capacity) override {
            if (capacity < 0) {
                Log::Error("Capacity is invalid.");
            }
            if (capacity == m_Capacity) {
                return;
            }
            Log::Debug("Object pool '{0}' capacity changed from '{1}' to '{2}'.", FullName(),
                       m_Capacity, capacity);
            m_Capacity = capacity;
        }

        void OnRecycle(std::function<void(T*)> callback) override {
            m_OnRecycle = std::move(callback);
        }
        void OnSpawn(std::function<void(T*)> callback) override { m_OnSpawn = std::move(callback); }

        void Register(T* object) override {
            if (object == nullptr) {
                Log::Error("Object is invalid.");
                return;
            }
            m_SpawnObjects.emplace_back(object);
            // Both lists have room for every member, so lending and taking back never grow
            // them: a pool's lists grow only when a member is made.
            const auto members = static_cast<std::size_t>(Count());
            for (auto* list : {&m_RecycleObjects, &m_SpawnObjects}) {
                if (list->capacity() < members) {
                    list->reserve(std::max(members, 2 * list->capacity()));
                }
            }
        }

        void Reserve(std::int32_t members) override {
            const auto room = static_cast<std::size_t>(std::max(members, 0));
            m_RecycleObjects.reserve(room);
            m_SpawnObjects.reserve(room);
        }

        T* Spawn() override {
            while (!m_RecycleObjects.empty()) {
                Object<T> entry = m_RecycleObjects.front();
                m_RecycleObjects.erase(m_RecycleObjects.begin());
                // An object the scene destroyed meanwhile cannot be lent again.
                if (entry.Peek() == nullptr) {
                    continue;
                }
                T* object = entry.Spawn();
                m_SpawnObjects.push_back(entry);
                if (m_OnSpawn) {
                    m_OnSpawn(object);
                }
                return object;
            }
            return nullptr;
        }

        void Recycle(T* object) override {
            if (object == nullptr) {
                return;
            }
            for (auto it = m_SpawnObjects.begin(); it != m_SpawnObjects.end(); ++it) {
                if (it->Peek() == object) {
                    Free(it);
                    return;
                }
            }
        }

        void Update(float elapseSeconds, float /*realElapseSeconds*/) override {
            const bool never =
                std::fabs(m_AutoReleaseTime + 1.0f) < std::numeric_limits<float>::min();
            for (std::size_t i = m_SpawnObjects.size(); i-- > 0;) {
                auto it = m_SpawnObjects.begin() + static_cast<std::ptrdiff_t>(i);
                if (it->Peek() == nullptr) {
                    m_SpawnObjects.erase(it);
                    continue;
                }
                it->m_UseTime += elapseSeconds;
                if (!never && it->m_UseTime > m_AutoReleaseTime) {
                    Free(it);
                }
            }
        }

      private:
        void Free(typename std::vector<Object<T>>::iterator it) {
            Object<T> entry = *it;
            m_RecycleObjects.push_back(entry);
            m_SpawnObjects.erase(it);
            if (m_OnRecycle) {
                m_OnRecycle(entry.Peek());
            }
        }

        // Free objects, oldest-freed first; objects in use, in the order they entered use.
        std::vector<Object<T>> m_RecycleObjects;
        std::vector<Object<T>> m_SpawnObjects;
        std::int32_t m_Capacity;
        float m_AutoReleaseTime;
        std::function<void(T*)> m_OnRecycle;
        std::function<void(T*)> m_OnSpawn;
    };

    // A new empty pool, entered under its full name; null after an error line when a pool of
    // that full name exists already (the first one stays).
    template <class T>
    IObjectPool<T>* CreatePool(const std::string& poolName, float autoReleaseTime,
                               std::int32_t capacity) {
        auto pool = std::make_unique<ObjectPool<T>>(poolName, autoReleaseTime, capacity);
        ObjectPool<T>* created = pool.get();
        if (!Enter(std::move(pool))) {
            return nullptr;
        }
        return created;
    }

    // Every pool by full name (for diagnostics and tests).
    const std::map<std::string, std::unique_ptr<ObjectPoolBase>>& Pools() const {
        return m_ObjectPools;
    }

  protected:
    void OnFrame() override;

  private:
    bool Enter(std::unique_ptr<ObjectPoolBase> pool);

    std::map<std::string, std::unique_ptr<ObjectPoolBase>> m_ObjectPools;
};

}  // namespace QuorvelFramework::Runtime
