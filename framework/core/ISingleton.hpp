#pragma once

namespace QuorvelFramework::Runtime {

// What SingletonCreator calls on a singleton right after constructing it.
class ISingleton {
  public:
    virtual ~ISingleton() = default;
    virtual void OnSingletonInit() = 0;
};

}  // namespace QuorvelFramework::Runtime
