#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/scene/Object.hpp"
#include "engine/scene/Task.hpp"
#include "framework/core/Empty.hpp"
#include "framework/core/MonoSingleton.hpp"

namespace QuorvelFramework::Runtime::Utility {

// A host for tasks that must outlive the object that starts them (a task here keeps running
// when its caller's object is deactivated), with named host groups that stop together, and
// ready-made tasks that call an action after some frames or seconds. Main thread only.
class Scheduler final : public MonoSingleton<Scheduler> {
  public:
    // Start the task on the scheduler itself (no key, or an empty one) or on the host of the
    // key, created on first use as a child object named by the key.
    static Engine::TaskHandle Run(Engine::Task task);
    static Engine::TaskHandle Run(std::string_view key, Engine::Task task);

    // Stop the scheduler's own tasks (no key, or an empty one), or those of the key's host if
    // there is one; no host is created for it.
    static void StopAll(std::string_view key = {});
    // Stop the tasks of the scheduler and of every keyed host.
    static void StopAllCo();

    // The delay tasks are built, not started: start them with Run or on a host of your own,
    // whose deactivation then cancels the call. The first step runs when started, so a count
    // of 0 or less calls the action at once.
    static Engine::Task NextFrameMethod(std::function<void()> action);
    static Engine::Task DelayFrameMethod(int32_t waitFrame, std::function<void()> action);
    // `waitSecond` one-second waits of scaled time, one after another.
    static Engine::Task DelaySecondMethod(int32_t waitSecond, std::function<void()> action);
    // One wait of `waitSecond` seconds of scaled time.
    static Engine::Task DelaySecondMethod(float waitSecond, std::function<void()> action);

  private:
    // The live host of a key, or null; a host destroyed with its scene reads as gone.
    static Empty* FindHost(std::string_view key);

    static inline std::map<std::string, Engine::Ref<Empty>, std::less<>> s_Dictionary;
};

}  // namespace QuorvelFramework::Runtime::Utility
