// The browser: one thread, whose event loop makes the delayed calls between frames.
#include <emscripten/emscripten.h>

#include <cmath>
#include <map>
#include <set>

#include "engine/core/Background.hpp"

namespace Engine {

std::future<void> RunInBackground(std::function<void()> work) {
    std::promise<void> done;
    work();
    done.set_value();
    return done.get_future();
}

namespace {

using Clock = std::chrono::steady_clock;

// A browser timer; it holds the calls weakly, so one that fires after they are gone does
// nothing.
struct Timer {
    std::weak_ptr<DelayedCalls::State> state;
    Clock::time_point at;
};

void OnTimer(void* argument);

}  // namespace

struct DelayedCalls::State : std::enable_shared_from_this<State> {
    // A timer for `due` unless one is set for then or sooner.
    void Arm(Clock::time_point due) {
        if (!armed.empty() && *armed.begin() <= due) {
            return;
        }
        armed.insert(due);
        const double milliseconds =
            std::ceil(std::chrono::duration<double, std::milli>(due - Clock::now()).count());
        emscripten_async_call(OnTimer, new Timer{weak_from_this(), due},
                              static_cast<int>(std::max(milliseconds, 0.0)));
    }

    // Makes every call that is due, in order (a call may post more, which wait their turn),
    // and sets a timer for the next, since a timer may fire a little before its time.
    void Fired(Clock::time_point at) {
        armed.erase(armed.find(at));
        while (!calls.empty() && calls.begin()->first <= Clock::now()) {
            std::function<void()> call = std::move(calls.begin()->second);
            calls.erase(calls.begin());
            call();
        }
        if (!calls.empty()) {
            Arm(calls.begin()->first);
        }
    }

    // A multimap keeps equal times in the order they were posted.
    std::multimap<Clock::time_point, std::function<void()>> calls;
    std::multiset<Clock::time_point> armed;
};

namespace {

void OnTimer(void* argument) {
    const std::unique_ptr<Timer> timer(static_cast<Timer*>(argument));
    if (const auto state = timer->state.lock()) {
        state->Fired(timer->at);
    }
}

}  // namespace

DelayedCalls::DelayedCalls() : m_State(std::make_shared<State>()) {}

DelayedCalls::~DelayedCalls() = default;

void DelayedCalls::Post(Clock::duration delay, std::function<void()> call) {
    const Clock::time_point due = Clock::now() + std::max(delay, delay.zero());
    m_State->calls.emplace(due, std::move(call));
    m_State->Arm(due);
}

}  // namespace Engine
