// Desktops: background work and delayed calls on threads of their own.
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/Background.hpp"

namespace Engine {

std::future<void> RunInBackground(std::function<void()> work) {
    return std::async(std::launch::async, std::move(work));
}

struct DelayedCalls::State {
    using Clock = std::chrono::steady_clock;

    void Run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (calls.empty()) {
                wake.wait(lock);
                continue;
            }
            const auto first = calls.begin();
            // A copy: the wait reads it again on waking, when a clear may have freed the call.
            if (const Clock::time_point due = first->first; due > Clock::now()) {
                wake.wait_until(lock, due);
                continue;
            }
            std::function<void()> call = std::move(first->second);
            calls.erase(first);
            lock.unlock();
            call();
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::multimap<Clock::time_point, std::function<void()>> calls;
    bool stopping = false;
    std::thread thread;
};

DelayedCalls::DelayedCalls() : m_State(std::make_shared<State>()) {
    m_State->thread = std::thread([state = m_State.get()] { state->Run(); });
}

DelayedCalls::~DelayedCalls() {
    {
        const std::lock_guard lock(m_State->mutex);
        m_State->stopping = true;
        m_State->calls.clear();
    }
    m_State->wake.notify_all();
    m_State->thread.join();
}

void DelayedCalls::Post(std::chrono::steady_clock::duration delay, std::function<void()> call) {
    {
        const std::lock_guard lock(m_State->mutex);
        // A multimap keeps equal times in the order they were posted.
        m_State->calls.emplace(State::Clock::now() + std::max(delay, delay.zero()),
                               std::move(call));
    }
    m_State->wake.notify_all();
}

}  // namespace Engine
