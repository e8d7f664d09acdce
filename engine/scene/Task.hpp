#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

#include "engine/core/Coroutine.hpp"

namespace Engine {

class TaskScheduler;
class TaskHandle;

// A frame-sliced task: a coroutine returning Task, started on a host component with
// Component::StartTask. Inside, co_await one of the waits below (or another Task, or a
// TaskHandle) to pause; the scheduler resumes it at the right point of a later frame.
class Task {
  public:
    struct promise_type {
        TaskScheduler* scheduler = nullptr;
        uint32_t slot = 0;
        std::exception_ptr failure;

        Task get_return_object() {
            return Task(Coroutine::coroutine_handle<promise_type>::from_promise(*this));
        }
        Coroutine::suspend_always initial_suspend() noexcept { return {}; }
        Coroutine::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failure = std::current_exception(); }

        // Frames come from the block pool, so a task started in a steady frame takes no heap
        // once a task of its size has ended.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = Coroutine::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : m_Handle(handle) {}
    Task(Task&& other) noexcept : m_Handle(other.m_Handle) { other.m_Handle = {}; }
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool Valid() const { return static_cast<bool>(m_Handle); }
    // Hand the coroutine over to a scheduler.
    Handle Release() {
        Handle handle = m_Handle;
        m_Handle = {};
        return handle;
    }

  private:
    Handle m_Handle;
};

// Names one started task; reads as not running once the task has finished or was stopped.
class TaskHandle {
  public:
    TaskHandle() = default;
    TaskHandle(TaskScheduler* scheduler, uint32_t slot, uint32_t generation)
        : m_Scheduler(scheduler), m_Slot(slot), m_Generation(generation) {}

    bool IsRunning() const;
    void Stop() const;
    explicit operator bool() const { return IsRunning(); }

  private:
    friend class TaskScheduler;
    TaskScheduler* m_Scheduler = nullptr;
    uint32_t m_Slot = 0;
    uint32_t m_Generation = 0;
};

// Waits. Each is a small value, so one shared instance may be awaited by any number of tasks
// at once without allocating.
// GCC 12 destroys a temporary awaited inside a coroutine twice when it owns something (a
// WaitUntil whose condition captures a shared_ptr, say): name such a wait first
// (`const WaitUntil ready{...}; co_await ready;`) rather than awaiting a temporary.

// Until the per-frame step of the next frame.
struct WaitNextFrame {};
// Until the end of this frame, after drawing.
struct WaitEndOfFrame {};
// Scaled seconds: stops while the time scale is 0.
struct WaitSeconds {
    float seconds = 0.0f;
};
// Unscaled seconds: runs on while the game is paused.
struct WaitRealSeconds {
    float seconds = 0.0f;
};
// Until the condition holds, checked once per frame from the next frame on.
struct WaitUntil {
    std::function<bool()> condition;
};
// While the condition holds.
struct WaitWhile {
    std::function<bool()> condition;
};

namespace TaskDetail {

enum class WaitKind : uint8_t {
    None,
    NextFrame,
    EndOfFrame,
    Seconds,
    RealSeconds,
    Until,
    While,
    Task
};

struct SimpleAwaiter {
    WaitKind kind;
    double seconds = 0.0;
    const std::function<bool()>* condition = nullptr;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle handle) const;
    void await_resume() const noexcept {}
};

struct HandleAwaiter {
    TaskHandle awaited;
    bool await_ready() const { return !awaited.IsRunning(); }
    void await_suspend(Task::Handle handle) const;
    void await_resume() const noexcept {}
};

struct ChildAwaiter {
    Task child;
    TaskHandle started;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Task::Handle handle);
    void await_resume() const noexcept {}
};

}  // namespace TaskDetail

inline TaskDetail::SimpleAwaiter operator co_await(const WaitNextFrame&) {
    return {TaskDetail::WaitKind::NextFrame};
}
inline TaskDetail::SimpleAwaiter operator co_await(const WaitEndOfFrame&) {
    return {TaskDetail::WaitKind::EndOfFrame};
}
inline TaskDetail::SimpleAwaiter operator co_await(const WaitSeconds& wait) {
    return {TaskDetail::WaitKind::Seconds, static_cast<double>(wait.seconds)};
}
inline TaskDetail::SimpleAwaiter operator co_await(const WaitRealSeconds& wait) {
    return {TaskDetail::WaitKind::RealSeconds, static_cast<double>(wait.seconds)};
}
inline TaskDetail::SimpleAwaiter operator co_await(const WaitUntil& wait) {
    return {TaskDetail::WaitKind::Until, 0.0, &wait.condition};
}
inline TaskDetail::SimpleAwaiter operator co_await(const WaitWhile& wait) {
    return {TaskDetail::WaitKind::While, 0.0, &wait.condition};
}
inline TaskDetail::HandleAwaiter operator co_await(const TaskHandle& handle) {
    return {handle};
}
// Awaiting a Task starts it on the same host and waits until it has finished.
inline TaskDetail::ChildAwaiter operator co_await(Task&& task) {
    return {std::move(task), {}};
}

}  // namespace Engine
