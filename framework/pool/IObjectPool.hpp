#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>

namespace QuorvelFramework::Runtime {

// A named free list of objects of type T, as its callers see it. The pool never makes
// objects: a caller that gets nothing from Spawn makes one and registers it.
template <class T>
class IObjectPool {
  public:
    virtual ~IObjectPool() = default;

    virtual const std::string& Name() const = 0;
    virtual std::string FullName() const = 0;
    virtual const std::type_info& ObjectType() const = 0;
    virtual std::int32_t Count() const = 0;
    // Called whenever an object goes from in use to free (may be empty).
    virtual void OnRecycle(std::function<void(T*)> callback) = 0;
    // Called whenever Spawn hands an object out (may be empty).
    virtual void OnSpawn(std::function<void(T*)> callback) = 0;
    // Enter an object the caller has just made, as in use; OnSpawn is not called.
    virtual void Register(T* object) = 0;
    // The object freed longest ago, now in use; null when none is free.
    virtual T* Spawn() = 0;
    // Give an object in use back; an object that is not in use is ignored.
    virtual void Recycle(T* object) = 0;
    // Room for this many members, made now, so that registering, lending and taking back up to
    // that many never grows the pool's lists (its callers make members ahead of need).
    virtual void Reserve(std::int32_t members) = 0;
};

}  // namespace QuorvelFramework::Runtime
