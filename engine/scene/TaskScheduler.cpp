/*
 * Runs coroutines in steps across frames. Start puts a task in a record slot and runs it at once;
 * when it awaits something, the awaiter finds the scheduler and slot in the promise and calls
 * Suspend, which notes what to wait for. The frame and end-of-frame passes then resume the records
 * whose wait is over, in start order. A slot's generation rises whenever it is freed, so old
 * handles and order entries stop matching.
 */
#include "engine/scene/TaskScheduler.hpp"

#include <string>

#include "engine/core/BlockPool.hpp"
#include "engine/core/Log.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Time.hpp"

namespace Engine {

using TaskDetail::WaitKind;

void* Task::promise_type::operator new(std::size_t size) {
    return BlockPool::Take(size);
}

void Task::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    BlockPool::Give(frame, size);
}

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        // The coroutine held so far is destroyed first, and the source is emptied below so that
        // only one Task ever destroys a frame.
        if (m_Handle) {
            m_Handle.destroy();
        }
        m_Handle = other.m_Handle;
        other.m_Handle = {};
    }
    return *this;
}

Task::~Task() {
    if (m_Handle) {
        m_Handle.destroy();
    }
}

bool TaskHandle::IsRunning() const {
    return m_Scheduler != nullptr && m_Scheduler->IsRunning(*this);
}

void TaskHandle::Stop() const {
    if (m_Scheduler != nullptr) {
        m_Scheduler->Stop(*this);
    }
}

void TaskDetail::SimpleAwaiter::await_suspend(Task::Handle handle) const {
    Task::promise_type& promise = handle.promise();
    promise.scheduler->Suspend(promise.slot, kind, seconds, condition, {});
}

void TaskDetail::HandleAwaiter::await_suspend(Task::Handle handle) const {
    Task::promise_type& promise = handle.promise();
    promise.scheduler->Suspend(promise.slot, WaitKind::Task, 0.0, nullptr, awaited);
}

bool TaskDetail::ChildAwaiter::await_suspend(Task::Handle handle) {
    Task::promise_type& promise = handle.promise();
    TaskScheduler& scheduler = *promise.scheduler;
    Object* host = Object::Find(scheduler.m_Records[promise.slot].host);
    // Returning false continues the awaiting coroutine at once. With its host gone, the child is
    // not started.
    if (host == nullptr) {
        return false;
    }
    started = scheduler.Start(std::move(child), *static_cast<Component*>(host));
    // The child's first step has already run inside Start. If that finished it, there is nothing
    // to wait for, and suspending would only cost a delay.
    if (!started.IsRunning()) {
        return false;
    }
    scheduler.Suspend(promise.slot, WaitKind::Task, 0.0, nullptr, started);
    return true;
}

TaskScheduler::~TaskScheduler() {
    for (Record& record : m_Records) {
        if (record.used && record.coroutine) {
            record.coroutine.destroy();
        }
    }
}

TaskHandle TaskScheduler::HandleOf(uint32_t slot) const {
    return TaskHandle(const_cast<TaskScheduler*>(this), slot, m_Records[slot].generation);
}

TaskHandle TaskScheduler::Start(Task task, const Component& host) {
    if (!task.Valid()) {
        return {};
    }
    uint32_t slot;
    if (!m_FreeSlots.empty()) {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_Records.size());
        m_Records.emplace_back();
    }
    Record& record = m_Records[slot];
    // Release empties the Task, so from here the record owns the coroutine and Free or the
    // destructor destroys it.
    record.coroutine = task.Release();
    record.host = host.Id();
    record.used = true;
    record.stopped = false;
    record.wait = WaitKind::None;
    record.condition = nullptr;
    record.awaited = {};
    // Both must be set before the first step, because any await in it reads them from the promise.
    record.coroutine.promise().scheduler = this;
    record.coroutine.promise().slot = slot;
    m_Order.push_back({slot, record.generation});
    ++m_Running;
    // Taken before Resume, which may free the slot and raise its generation; the handle returned
    // for a task that ends in its first step then reads as not running. The record reference must
    // not be used after Resume either, as the step may grow m_Records.
    TaskHandle handle = HandleOf(slot);
    Resume(slot);
    return handle;
}

bool TaskScheduler::IsRunning(TaskHandle handle) const {
    if (handle.m_Scheduler != this || handle.m_Slot >= m_Records.size()) {
        return false;
    }
    const Record& record = m_Records[handle.m_Slot];
    // A handle with generation 1 no longer matches once its slot has been freed and holds
    // generation 2, even if another task now runs there.
    return record.used && !record.stopped && record.generation == handle.m_Generation;
}

void TaskScheduler::Stop(TaskHandle handle) {
    if (!IsRunning(handle)) {
        return;
    }
    Record& record = m_Records[handle.m_Slot];
    // From here the task counts as not running, even while its step is still on the stack.
    record.stopped = true;
    // A task that stops itself is freed once its current step returns.
    if (!record.resuming) {
        Free(handle.m_Slot);
    }
}

void TaskScheduler::StopAll(const Component& host) {
    ObjectId id = host.Id();
    for (uint32_t slot = 0; slot < m_Records.size(); ++slot) {
        Record& record = m_Records[slot];
        if (record.used && !record.stopped && record.host == id) {
            Stop(HandleOf(slot));
        }
    }
}

void TaskScheduler::Suspend(uint32_t slot, WaitKind kind, double seconds,
                            const std::function<bool()>* condition, TaskHandle awaited) {
    Record& record = m_Records[slot];
    record.wait = kind;
    record.suspendFrame = m_Time.FrameCount();
    // Only the pointer is kept, so the wait object must outlive the suspension.
    record.condition = condition;
    record.awaited = awaited;
    if (kind == WaitKind::Seconds) {
        // A wait of 0.5 begun at 10.0 is due at 10.5, on the scaled clock here and the unscaled
        // one below.
        record.due = m_Time.TimeSinceStartPrecise() + seconds;
    } else if (kind == WaitKind::RealSeconds) {
        record.due = m_Time.UnscaledTimeSinceStartPrecise() + seconds;
    }
}

bool TaskScheduler::Ready(const Record& record) const {
    // Requiring a later frame makes even a wait of 0 seconds pause, and keeps conditions from
    // being called in the frame they were awaited in.
    const bool laterFrame = m_Time.FrameCount() > record.suspendFrame;
    switch (record.wait) {
        case WaitKind::NextFrame:
            return laterFrame;
        case WaitKind::Seconds:
            return laterFrame && m_Time.TimeSinceStartPrecise() >= record.due;
        case WaitKind::RealSeconds:
            return laterFrame && m_Time.UnscaledTimeSinceStartPrecise() >= record.due;
        case WaitKind::Until:
            return laterFrame && (*record.condition)();
        case WaitKind::While:
            return laterFrame && !(*record.condition)();
        case WaitKind::Task:
            // No later frame is needed here. This also releases waiters whose awaited task was
            // stopped or failed, since those endings do not wake them directly.
            return !record.awaited.IsRunning();
        // The frame pass leaves these alone; ResumeWhere tests for EndOfFrame itself.
        case WaitKind::EndOfFrame:
        case WaitKind::None:
            return false;
    }
    return false;
}

void TaskScheduler::Resume(uint32_t slot) {
    Task::Handle coroutine = m_Records[slot].coroutine;
    m_Records[slot].resuming = true;
    // Cleared so that an old wait cannot match while the step runs; the next await sets it again
    // through Suspend.
    m_Records[slot].wait = WaitKind::None;
    coroutine.resume();
    // The records may have been reallocated by tasks started during the step.
    Record& record = m_Records[slot];
    record.resuming = false;
    if (coroutine.promise().failure) {
        try {
            std::rethrow_exception(coroutine.promise().failure);
        } catch (const std::exception& error) {
            Log::Exception(std::string("A task failed and was ended: ") + error.what());
        } catch (...) {
            Log::Exception("A task failed with an unknown exception and was ended");
        }
        Free(slot);
    } else if (coroutine.done() || record.stopped) {
        // The handle must be taken before Free raises the generation, or no waiter would match it.
        TaskHandle finished = HandleOf(slot);
        Free(slot);
        // A task waiting for this one goes on at once, as if the two were one routine.
        for (uint32_t waiter = 0; waiter < m_Records.size(); ++waiter) {
            // Looked up again for each index, because resuming a waiter can start tasks and
            // reallocate the records.
            const Record& other = m_Records[waiter];
            if (other.used && !other.stopped && !other.resuming && other.wait == WaitKind::Task &&
                other.awaited.m_Slot == finished.m_Slot &&
                other.awaited.m_Generation == finished.m_Generation) {
                Resume(waiter);
            }
        }
    }
}

void TaskScheduler::Free(uint32_t slot) {
    Record& record = m_Records[slot];
    if (record.coroutine) {
        record.coroutine.destroy();
    }
    Record fresh;
    // The reset keeps only the generation, raised by one, which is what makes existing handles to
    // this slot stale.
    fresh.generation = record.generation + 1;
    record = fresh;
    m_FreeSlots.push_back(slot);
    --m_Running;
}

void TaskScheduler::ResumeWhere(bool endOfFrame) {
    // Tasks started during this pass are appended and not visited; each is resumed at most once.
    const std::size_t count = m_Order.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Copied, since a resumed task may start others and reallocate m_Order.
        Entry entry = m_Order[i];
        const Record& record = m_Records[entry.slot];
        if (!record.used || record.generation != entry.generation || record.stopped ||
            record.resuming) {
            continue;
        }
        bool ready = endOfFrame ? record.wait == WaitKind::EndOfFrame : Ready(record);
        if (ready) {
            Resume(entry.slot);
        }
    }
    // Live entries are packed to the front in place, keeping start order. If slot 3 was freed and
    // reused, its entry with generation 1 goes, while the one with generation 2 stays where Start
    // appended it.
    std::size_t kept = 0;
    for (const Entry& entry : m_Order) {
        const Record& record = m_Records[entry.slot];
        if (record.used && record.generation == entry.generation) {
            m_Order[kept++] = entry;
        }
    }
    m_Order.resize(kept);
}

void TaskScheduler::ResumeFrameWaiters() {
    ResumeWhere(false);
}
void TaskScheduler::ResumeEndOfFrameWaiters() {
    ResumeWhere(true);
}

}  // namespace Engine
