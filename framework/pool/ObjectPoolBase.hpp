#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

namespace QuorvelFramework::Runtime {

// What the pool component needs of every pool, whatever its object type: its names, its
// counts and settings, and the per-frame ageing.
class ObjectPoolBase {
  public:
    explicit ObjectPoolBase(std::string name) : m_Name(std::move(name)) {}
    virtual ~ObjectPoolBase() = default;
    ObjectPoolBase(const ObjectPoolBase&) = delete;
    ObjectPoolBase& operator=(const ObjectPoolBase&) = delete;

    const std::string& Name() const { return m_Name; }
    // The object type's full name, a dot and the name; the type's full name alone when the
    // name is empty.
    std::string FullName() const;
    virtual const std::type_info& ObjectType() const = 0;
    virtual std::int32_t Count() const = 0;
    virtual std::int32_t RecycleCount() const = 0;
    virtual std::int32_t SpawnCount() const = 0;
    // Seconds an object may stay in use before the pool takes it back; -1 means never.
    virtual float AutoReleaseTime() const = 0;
    virtual void AutoReleaseTime(float seconds) = 0;
    // Recorded and reported only: nothing limits the number of objects by it.
    virtual std::int32_t Capacity() const = 0;
    virtual void Capacity(std::int32_t capacity) = 0;
    // Age the objects in use by the scaled step; the real step is not used.
    virtual void Update(float elapseSeconds, float realElapseSeconds) = 0;

  private:
    std::string m_Name;
};

}  // namespace QuorvelFramework::Runtime
