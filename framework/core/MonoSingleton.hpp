#pragma once

#include <string>
#include <typeinfo>

#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace QuorvelFramework::Runtime {

namespace MonoSingletonDetail {
// The simple name of a type ("Scheduler" for QuorvelFramework::Runtime::Utility::Scheduler).
std::string SimpleName(const std::type_info& type);
void LogMoreThanOne(const std::string& simpleName);
void LogNoScene(const std::string& simpleName);
void LogCreating(const std::string& simpleName);
void LogCreated(const std::string& objectName);
void LogExisting(const std::string& objectName);
}  // namespace MonoSingletonDetail

// A scene component of which one instance serves the whole game (T derives from
// MonoSingleton<T>). Instance() finds it in the current scene or creates it on an object
// named after T, which then survives scene loads. Main thread only.
//
// The cache is a handle, so a destroyed instance reads as gone and the next Instance() finds
// or creates another.
template <class T>
class MonoSingleton : public Engine::Component {
  public:
    static T* Instance() {
        if (T* cached = Cached()) {
            return cached;
        }
        const std::string name = MonoSingletonDetail::SimpleName(typeid(T));
        Engine::Scene* scene = Engine::Scene::Current();
        if (scene == nullptr) {
            MonoSingletonDetail::LogNoScene(name);
            return nullptr;
        }
        auto found = scene->FindComponents<T>();
        s_Instance = found.empty() ? nullptr : found.front();
        if (found.size() > 1) {
            MonoSingletonDetail::LogMoreThanOne(name);
            return s_Instance.Get();
        }
        if (found.empty()) {
            MonoSingletonDetail::LogCreating(name);
            Engine::SceneObject* object = scene->FindObject(name);
            if (object == nullptr) {
                object = scene->CreateObject(name);
            }
            s_Instance = object->AddComponent<T>();
            object->SetKeepOnLoad(true);
            MonoSingletonDetail::LogCreated(object->Name());
        } else {
            MonoSingletonDetail::LogExisting(found.front()->Owner().Name());
        }
        return s_Instance.Get();
    }

    // Whether an instance exists: the cached one, or an active one found (and then cached) in
    // the current scene. Never creates one.
    static bool HasInstance() {
        if (Cached() != nullptr) {
            return true;
        }
        if (Engine::Scene* scene = Engine::Scene::Current()) {
            auto found = scene->FindComponents<T>();
            if (!found.empty()) {
                s_Instance = found.front();
            }
        }
        return Cached() != nullptr;
    }

  protected:
    MonoSingleton() = default;

  private:
    static T* Cached() {
        T* instance = s_Instance.Get();
        return instance != nullptr && !instance->IsDestroyed() ? instance : nullptr;
    }

    static inline Engine::Ref<T> s_Instance;
};

}  // namespace QuorvelFramework::Runtime
