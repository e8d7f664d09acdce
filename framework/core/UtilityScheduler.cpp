/*
 * Starts coroutine tasks on the singleton or on a keyed child host, and builds the delay tasks
 * that can be passed to Run. s_Dictionary remembers the keyed hosts as Engine::Ref, so each use
 * checks whether the host still lives, and Run makes a fresh one when FindHost finds none. A
 * single group is stopped by its key; StopAllCo walks the whole map.
 */
#include "framework/core/UtilityScheduler.hpp"

#include "framework/core/Log.hpp"
#include "framework/core/UtilityWaitFor.hpp"

namespace QuorvelFramework::Runtime::Utility {

Empty* Scheduler::FindHost(std::string_view key) {
    auto it = s_Dictionary.find(key);
    if (it == s_Dictionary.end()) {
        return nullptr;
    }
    Empty* host = it->second.Get();
    return host != nullptr && !host->IsDestroyed() ? host : nullptr;
}

Engine::TaskHandle Scheduler::Run(Engine::Task task) {
    return Run({}, std::move(task));
}

Engine::TaskHandle Scheduler::Run(std::string_view key, Engine::Task task) {
    Scheduler* scheduler = Instance();
    if (scheduler == nullptr) {
        Log::Error("Scheduler.Run: there is no scheduler to run the task on");
        return {};
    }
    if (key.empty()) {
        return scheduler->StartTask(std::move(task));
    }
    Empty* host = FindHost(key);
    if (host == nullptr) {
        Engine::SceneObject* object = scheduler->Owner().CreateChild(std::string(key));
        host = object->AddComponent<Empty>();
        // The key may still map to a destroyed host, and a plain insert would keep that old entry.
        s_Dictionary.insert_or_assign(std::string(key), Engine::Ref<Empty>(host));
    }
    return host->StartTask(std::move(task));
}

void Scheduler::StopAll(std::string_view key) {
    if (key.empty()) {
        if (HasInstance()) {
            Instance()->StopAllTasks();
        }
        return;
    }
    if (Empty* host = FindHost(key)) {
        host->StopAllTasks();
    }
}

void Scheduler::StopAllCo() {
    // The empty default key stops the scheduler's own tasks; the loop below covers the keyed
    // hosts.
    StopAll();
    for (const auto& [key, host] : s_Dictionary) {
        if (Empty* live = host.Get()) {
            live->StopAllTasks();
        }
    }
}

Engine::Task Scheduler::NextFrameMethod(std::function<void()> action) {
    return DelayFrameMethod(1, std::move(action));
}

// `action` is taken by value so that it lives in the coroutine frame across the waits.
Engine::Task Scheduler::DelayFrameMethod(int32_t waitFrame, std::function<void()> action) {
    for (int32_t counter = 0; counter < waitFrame; ++counter) {
        co_await Engine::WaitNextFrame{};
    }
    action();
}

Engine::Task Scheduler::DelaySecondMethod(int32_t waitSecond, std::function<void()> action) {
    for (int32_t counter = 0; counter < waitSecond; ++counter) {
        co_await WaitFor::Second_1;
    }
    action();
}

Engine::Task Scheduler::DelaySecondMethod(float waitSecond, std::function<void()> action) {
    co_await Engine::WaitSeconds{waitSecond};
    action();
}

}  // namespace QuorvelFramework::Runtime::Utility
