#include "framework/core/Loom.hpp"

#include <exception>

#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

Loom* Loom::Current() {
    std::lock_guard lock(s_Lock);
    return s_Current;
}

void Loom::QueueOnMainThread(std::function<void()> action, float time) {
    {
        std::lock_guard lock(s_Lock);
        if (s_Current != nullptr) {
            const bool onMainThread = std::this_thread::get_id() == s_MainThread;
            if (time == 0.0f) {
                s_Current->m_Actions.push_back(std::move(action));
            } else if (onMainThread) {
                s_Current->m_Delayed.push_back(
                    {s_Current->GameTime() + static_cast<double>(time), false, std::move(action)});
            } else {
                s_Current->m_Delayed.push_back(
                    {static_cast<double>(time), true, std::move(action)});
            }
            return;
        }
    }
    // Outside the lock, and once per thread at a time: a log listener that forwards messages
    // through the dispatcher would otherwise warn about its own warning without end.
    thread_local bool warning = false;
    if (!warning) {
        warning = true;
        Log::Warning("Loom: no dispatcher is running, so the queued action is dropped.");
        warning = false;
    }
}

double Loom::GameTime() const {
    return GetScene().GetTime().TimeSinceStartPrecise();
}

void Loom::OnEnable() {
    // Room for a frame's worth of actions, so that queueing in play does not grow the lists.
    constexpr std::size_t kActionsAFrame = 16;
    m_CurrentActions.reserve(kActionsAFrame);
    m_CurrentDelayed.reserve(kActionsAFrame);
    // Becoming current again after a deactivation keeps the dispatcher usable.
    std::lock_guard lock(s_Lock);
    m_Actions.reserve(kActionsAFrame);
    m_Delayed.reserve(kActionsAFrame);
    s_Current = this;
    s_MainThread = std::this_thread::get_id();
}

void Loom::OnDisable() {
    std::lock_guard lock(s_Lock);
    if (s_Current == this) {
        s_Current = nullptr;
    }
}

void Loom::RunAction(const std::function<void()>& action) {
    try {
        if (action) {
            action();
        }
    } catch (const std::exception& error) {
        Log::Error("Loom: a queued action failed: {0}", error.what());
    } catch (...) {
        Log::Error("Loom: a queued action failed with an unknown error.");
    }
}

void Loom::OnFrame() {
    const double now = GameTime();
    m_CurrentActions.clear();
    {
        std::lock_guard lock(s_Lock);
        m_CurrentActions.swap(m_Actions);
    }
    for (const auto& action : m_CurrentActions) {
        RunAction(action);
    }

    m_CurrentDelayed.clear();
    {
        std::lock_guard lock(s_Lock);
        // One pass keeps list order: items not yet due stay, in order, for a later frame.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_Delayed.size(); ++i) {
            DelayedQueueItem& item = m_Delayed[i];
            if (item.relative) {
                item.time += now;
                item.relative = false;
            }
            if (item.time <= now) {
                m_CurrentDelayed.push_back(std::move(item));
            } else {
                if (kept != i) {
                    m_Delayed[kept] = std::move(item);
                }
                ++kept;
            }
        }
        m_Delayed.resize(kept);
    }
    for (const auto& item : m_CurrentDelayed) {
        RunAction(item.action);
    }
}

}  // namespace QuorvelFramework::Runtime
