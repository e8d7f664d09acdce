#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace Engine {

// Work that would hold up the frame (a blocking network call) runs on a thread of its own
// where the game has threads. The browser's game has only the one thread: there the work runs
// at once on the caller's stack, so only work that cannot block (a refusal) may reach it there.
// The future is ready once the work has run.
std::future<void> RunInBackground(std::function<void()> work);

// Calls made after a delay of real seconds, off the caller's stack, in the order they fall due
// (equal times in the order posted): on a thread of its own on a desktop, from the browser's
// event loop between two frames in the browser. Calls not yet made when it is destroyed are
// dropped; the destructor waits for one being made. Posting is safe from any thread, including
// from inside a call.
class DelayedCalls {
  public:
    DelayedCalls();
    ~DelayedCalls();
    DelayedCalls(const DelayedCalls&) = delete;
    DelayedCalls& operator=(const DelayedCalls&) = delete;

    void Post(std::chrono::steady_clock::duration delay, std::function<void()> call);

    struct State;

  private:
    std::shared_ptr<State> m_State;
};

}  // namespace Engine
