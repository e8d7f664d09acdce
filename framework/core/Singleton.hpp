#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "framework/core/ISingleton.hpp"
#include "framework/core/SingletonCreator.hpp"

namespace QuorvelFramework::Runtime {

// A lazily built, process-wide instance of a plain class T (T derives from Singleton<T>; see
// SingletonCreator for the constructor it must have). Instance() may be called from any
// thread: creation runs under a per-type lock, so at most one instance is built.
template <class T>
class Singleton : public ISingleton {
  public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    // The instance, built on first access. When building throws, the lock is released, the
    // exception propagates and there is still no instance.
    static T& Instance() {
        std::lock_guard lock(s_Lock);
        if (s_Instance == nullptr) {
            s_Owned = SingletonCreator::CreateSingleton<T>();
            s_Instance.store(s_Owned.get());
        }
        return *s_Owned;
    }

    // Whether an instance exists now; never builds one.
    static bool HasInstance() { return s_Instance.load() != nullptr; }

    // End the instance; the next Instance() builds a new one. References to the old instance
    // end with it, so only its owner of last resort (shutdown, tests) calls this. A derived
    // Dispose calls this one last.
    virtual void Dispose() {
        std::unique_ptr<T> ending;
        {
            std::lock_guard lock(s_Lock);
            s_Instance.store(nullptr);
            ending = std::move(s_Owned);
        }
    }

    void OnSingletonInit() override {}

  protected:
    Singleton() = default;
    ~Singleton() override = default;

  private:
    static inline std::mutex s_Lock;
    static inline std::unique_ptr<T> s_Owned;
    // Mirrors s_Owned so that HasInstance() may read it from any thread without the lock.
    static inline std::atomic<T*> s_Instance{nullptr};
};

}  // namespace QuorvelFramework::Runtime
