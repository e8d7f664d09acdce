#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Object.hpp"
#include "engine/scene/Task.hpp"

namespace Engine {

class Component;
class Time;

// Runs the frame-sliced tasks of one scene. Records are reused, so resuming tasks on shared
// waits allocates nothing once the lists have grown to their working size.
class TaskScheduler {
  public:
    explicit TaskScheduler(const Time& time) : m_Time(time) {}
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Take over the task and run its first step now, on behalf of the host.
    TaskHandle Start(Task task, const Component& host);
    void Stop(TaskHandle handle);
    void StopAll(const Component& host);
    bool IsRunning(TaskHandle handle) const;
    std::size_t RunningCount() const { return m_Running; }

    // Resume the tasks whose frame, time, condition or awaited task has come.
    void ResumeFrameWaiters();
    // Resume the tasks waiting for the end of the frame.
    void ResumeEndOfFrameWaiters();

  private:
    friend struct TaskDetail::SimpleAwaiter;
    friend struct TaskDetail::HandleAwaiter;
    friend struct TaskDetail::ChildAwaiter;

    struct Record {
        Task::Handle coroutine;
        ObjectId host;
        uint32_t generation = 1;
        bool used = false;
        bool resuming = false;
        bool stopped = false;
        TaskDetail::WaitKind wait = TaskDetail::WaitKind::None;
        uint64_t suspendFrame = 0;
        double due = 0.0;
        const std::function<bool()>* condition = nullptr;
        TaskHandle awaited;
    };
    struct Entry {
        uint32_t slot;
        uint32_t generation;
    };

    void Suspend(uint32_t slot, TaskDetail::WaitKind kind, double seconds,
                 const std::function<bool()>* condition, TaskHandle awaited);
    bool Ready(const Record& record) const;
    void Resume(uint32_t slot);
    void Free(uint32_t slot);
    void ResumeWhere(bool endOfFrame);
    TaskHandle HandleOf(uint32_t slot) const;

    const Time& m_Time;
    std::vector<Record> m_Records;
    std::vector<uint32_t> m_FreeSlots;
    // Tasks in the order they were started; stale entries are dropped after each phase.
    std::vector<Entry> m_Order;
    std::size_t m_Running = 0;
};

}  // namespace Engine
