/*
 * Checks delayed calls and one-off background work. The calls write to a journal guarded by a
 * mutex, and the test waits on it, so order is judged from what ran and not from sleeping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Background.hpp"

namespace {

using namespace std::chrono_literals;

// What the calls wrote, in the order they ran.
struct Journal {
    void Add(const std::string& entry) {
        const std::lock_guard lock(mutex);
        entries.push_back(entry);
        changed.notify_all();
    }
    // Returns a copy made under the lock, after 60 seconds at the latest. On a timeout it is
    // shorter than count, so callers check the size.
    std::vector<std::string> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 60s, [&] { return entries.size() >= count; });
        return entries;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> entries;
};

TEST(DelayedCalls, RunInTheOrderTheyFallDueAndMayPostMore) {
    // Declared before the calls and so destroyed after them, because the callbacks hold references
    // to it.
    Journal journal;
    Engine::DelayedCalls calls;
    // Posted first but due last, which tells due order from posting order.
    calls.Post(1s, [&] { journal.Add("late"); });
    calls.Post(0ms, [&] { journal.Add("a"); });
    calls.Post(0ms, [&] {
        journal.Add("b");
        calls.Post(0ms, [&] { journal.Add("posted by b"); });
    });
    calls.Post(-5s, [&] { journal.Add("c"); });  // a past due time is due at once
    std::vector<std::string> ran = journal.WaitFor(5);
    ASSERT_EQ(ran.size(), 5u);
    const auto at = [&](const std::string& entry) {
        return std::find(ran.begin(), ran.end(), entry);
    };
    EXPECT_LT(at("a"), at("b"));
    EXPECT_LT(at("b"), at("posted by b"));
    EXPECT_GT(at("late"), at("c"));
    EXPECT_GT(at("late"), at("b"));
}

TEST(DelayedCalls, CallsNotYetDueAreDroppedWithTheirOwner) {
    std::atomic<bool> ran = false;
    {
        Engine::DelayedCalls calls;
        // Leaving the scope must neither wait the hour nor run the call.
        calls.Post(1h, [&] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

TEST(RunInBackground, TheFutureIsReadyOnceTheWorkHasRun) {
    std::atomic<int> runs = 0;
    std::future<void> done = Engine::RunInBackground([&] { ++runs; });
    done.wait();
    EXPECT_EQ(runs, 1);
}

}  // namespace
