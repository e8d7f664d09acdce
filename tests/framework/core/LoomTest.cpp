/*
 * Queues actions on Loom from the main thread and from others, then steps a scene frame by frame
 * to see when, where and in what order they run. The fixture's Loom serves the static
 * QueueOnMainThread calls, and nothing queued runs until a frame is stepped. Time moves only
 * through Frames(), so delays are checked by counting frames of a thirtieth of a second.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/Scene.hpp"
#include "framework/core/Loom.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using QuorvelFramework::Runtime::Loom;

constexpr float kFrame = 1.0f / 30;

class LoomTest : public ::testing::Test {
  protected:
    // The scene owns the component; loom is a plain pointer that is good only while its object
    // lives in the scene.
    void SetUp() override { loom = scene.CreateObject("Loom")->AddComponent<Loom>(); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            scene.Frame(kFrame);
        }
    }
    // Joining at once means the work has finished queueing before the test steps a frame, so the
    // outcome does not depend on thread timing.
    static void FromThread(std::function<void()> work) { std::thread(std::move(work)).join(); }

    Engine::Scene scene;
    Loom* loom = nullptr;
};

TEST_F(LoomTest, ActionsFromEightThreadsRunOnTheMainThreadInQueueOrder) {
    constexpr int kProducers = 8;
    constexpr int kActions = 500;
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> ran(kProducers);
    int offMainThread = 0;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kActions; ++i) {
                // p and i are copied because the action runs in Frames(1), long after the
                // producer's loop has ended. The references are to locals of the test, which are
                // still alive then.
                Loom::QueueOnMainThread([&, p, i] {
                    offMainThread += std::this_thread::get_id() != mainThread ? 1 : 0;
                    ran[static_cast<std::size_t>(p)].push_back(i);
                });
            }
        });
    }
    for (auto& producer : producers) {
        producer.join();
    }
    // The producers are joined by now, so empty lists show that queueing never ran an action on
    // the calling thread.
    for (const auto& list : ran) {
        EXPECT_TRUE(list.empty());
    }
    Frames(1);
    EXPECT_EQ(offMainThread, 0);
    for (const auto& list : ran) {
        // Order is checked within each producer only, as the interleaving between threads is not
        // fixed. All 4000 actions are expected in a single frame.
        ASSERT_EQ(list.size(), static_cast<std::size_t>(kActions));
        for (int i = 0; i < kActions; ++i) {
            EXPECT_EQ(list[static_cast<std::size_t>(i)], i);
        }
    }
}

TEST_F(LoomTest, AFailingActionIsLoggedAndTheRestOfTheFrameStillRuns) {
    Testing::LogCapture log;
    std::vector<std::string> ran;
    Loom::QueueOnMainThread([&] { ran.push_back("before"); });
    Loom::QueueOnMainThread([] { throw std::runtime_error("payout failed"); });
    Loom::QueueOnMainThread([&] { ran.push_back("payout"); });
    // A negative delay is already due, so the action runs in the same frame, after the ones queued
    // without a delay.
    Loom::QueueOnMainThread([&] { ran.push_back("delayed"); }, -1.0f);
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "payout", "delayed"}));
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{"Loom: a queued action failed: payout failed"});
}

TEST_F(LoomTest, ActionsQueuedByActionsWaitForTheNextFrame) {
    std::vector<std::string> ran;
    Loom::QueueOnMainThread([&] {
        ran.push_back("first");
        // An action queued while the queue is being run waits a frame; otherwise one that queues
        // itself again could keep a frame from ending.
        Loom::QueueOnMainThread([&] { ran.push_back("second"); });
    });
    Frames(1);
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST_F(LoomTest, DelayFromAnotherThreadCountsScaledTimeFromTheMainThreadsTakeOver) {
    scene.GetTime().SetTimeScale(0.0f);
    std::optional<float> ranAt;
    FromThread(
        [&] { Loom::QueueOnMainThread([&] { ranAt = scene.GetTime().TimeSinceStart(); }, 3.0f); });
    // 100 frames are 3.33 s unscaled, longer than the delay, but at time scale 0 the scaled clock
    // stands still.
    Frames(100);
    EXPECT_FALSE(ranAt);

    scene.GetTime().SetTimeScale(1.0f);
    Frames(89);  // 2.97 s
    EXPECT_FALSE(ranAt);
    // 91 frames in all make 3.03 s, just past the delay.
    Frames(2);
    ASSERT_TRUE(ranAt);
    EXPECT_GE(*ranAt, 3.0f - 1e-4f);
}

TEST_F(LoomTest, DelayFromTheMainThreadIsDueFromTheCall) {
    // Starting at about 1 s instead of 0 tells a delay counted from the call apart from one
    // counted from the start of the scene.
    Frames(30);
    const float queuedAt = scene.GetTime().TimeSinceStart();
    std::optional<float> ranAt;
    Loom::QueueOnMainThread([&] { ranAt = scene.GetTime().TimeSinceStart(); }, 1.0f);
    Frames(31);
    ASSERT_TRUE(ranAt);
    EXPECT_NEAR(*ranAt - queuedAt, 1.0f, kFrame + 1e-4f);
}

TEST_F(LoomTest, CallsWithoutADispatcherAreDroppedWithAWarning) {
    scene.Destroy(&loom->Owner());
    Frames(1);
    EXPECT_EQ(Loom::Current(), nullptr);

    Testing::LogCapture log;
    bool ran = false;
    FromThread([&] { Loom::QueueOnMainThread([&] { ran = true; }, 1.0f); });
    Loom::QueueOnMainThread([&] { ran = true; });

    auto* again = scene.CreateObject("Loom")->AddComponent<Loom>();
    EXPECT_EQ(Loom::Current(), again);
    // 40 frames are 1.33 s, so even the action with the 1 s delay would have run if the new Loom
    // had picked it up.
    Frames(40);
    EXPECT_FALSE(ran);
    EXPECT_EQ(log.Messages(Engine::LogType::Warning).size(), 2u);
}

TEST_F(LoomTest, ADispatcherActiveAgainIsCurrentAgain) {
    loom->Owner().SetActive(false);
    EXPECT_EQ(Loom::Current(), nullptr);
    loom->Owner().SetActive(true);
    EXPECT_EQ(Loom::Current(), loom);
    bool ran = false;
    Loom::QueueOnMainThread([&] { ran = true; });
    Frames(1);
    EXPECT_TRUE(ran);
}

}  // namespace
