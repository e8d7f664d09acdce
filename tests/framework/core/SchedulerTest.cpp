/*
 * Runs Scheduler tasks in a stepped scene and records the frame and scaled time at which their
 * actions fire. It covers waits counted in frames and in seconds, tasks grouped under a key on
 * their own host object, and what stops or outlives what. A task's action runs either inside the
 * call that starts it or while Frames() steps the scene, so the tests check flags between those
 * steps.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/scene/Scene.hpp"
#include "framework/core/Empty.hpp"
#include "framework/core/UtilityScheduler.hpp"
#include "framework/core/UtilityWaitFor.hpp"

namespace {

using QuorvelFramework::Runtime::Empty;
using QuorvelFramework::Runtime::Utility::Scheduler;

constexpr float kFrame = 1.0f / 30;

// A scene with the frame counter and scaled clock read when an action runs.
class SchedulerTest : public ::testing::Test {
  protected:
    // The frame in which the action ran (0: inside the call that started it), or none.
    std::optional<uint64_t> ranInFrame;
    std::optional<float> ranAtTime;
    // The action writes to this fixture, and a second run overwrites the first, so a test records
    // one action with it.
    std::function<void()> Record() {
        return [this] {
            ranInFrame = scene.GetTime().FrameCount();
            ranAtTime = scene.GetTime().TimeSinceStart();
        };
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            scene.Frame(kFrame);
        }
    }

    Engine::Scene scene;
};

struct FrameCase {
    int32_t waitFrame;
    uint64_t expectedFrame;
    float timeScale;
};

class DelayFrames : public SchedulerTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(DelayFrames, CallsTheActionAfterThatManyFramesWhateverTheSpeed) {
    const FrameCase& c = GetParam();
    scene.GetTime().SetTimeScale(c.timeScale);
    Scheduler::Run(Scheduler::DelayFrameMethod(c.waitFrame, Record()));
    // Five frames exceed the longest wait of three, so a late action would still be recorded and
    // fail on its frame number, not as missing.
    Frames(5);
    ASSERT_TRUE(ranInFrame.has_value());
    EXPECT_EQ(*ranInFrame, c.expectedFrame);
}

// Waits of -1 and 0 run at once, in frame 0. The last case has time stopped and still fires in
// frame 3, since frames are counted and not seconds.
INSTANTIATE_TEST_SUITE_P(Scheduler, DelayFrames,
                         ::testing::Values(FrameCase{-1, 0, 1.0f}, FrameCase{0, 0, 1.0f},
                                           FrameCase{1, 1, 1.0f}, FrameCase{3, 3, 1.0f},
                                           FrameCase{3, 3, 0.0f}));

TEST_F(SchedulerTest, NextFrameMethodRunsInTheFollowingFrame) {
    // With two frames already gone the action is due in frame 3, which shows the wait is relative
    // to the call.
    Frames(2);
    Scheduler::Run(Scheduler::NextFrameMethod(Record()));
    EXPECT_FALSE(ranInFrame);
    Frames(1);
    EXPECT_EQ(ranInFrame, 3u);
}

TEST_F(SchedulerTest, SecondDelaysFollowScaledTime) {
    bool whole = false;
    Scheduler::Run(Scheduler::DelaySecondMethod(3, [&] { whole = true; }));
    Scheduler::Run(Scheduler::DelaySecondMethod(2.5f, Record()));

    scene.GetTime().SetTimeScale(0.0f);
    // 200 frames are 6.67 s unscaled, longer than both delays.
    Frames(200);
    EXPECT_FALSE(ranAtTime);
    EXPECT_FALSE(whole);

    scene.GetTime().SetTimeScale(1.0f);
    Frames(74);  // 2.47 s
    EXPECT_FALSE(ranAtTime);
    // 76 frames make 2.53 s, past 2.5 but short of 3.
    Frames(2);
    ASSERT_TRUE(ranAtTime);
    EXPECT_GE(*ranAtTime, 2.5f - 1e-4f);
    EXPECT_FALSE(whole);
    // The 90th frame brings the clock to 3.0 s, and the action is expected in that very frame with
    // none to spare.
    Frames(14);  // 3.0 s
    EXPECT_TRUE(whole);
}

TEST_F(SchedulerTest, KeyedHostsAreCreatedOnRunOnlyAndStopTogether) {
    // Stopping an unknown key must not create its host as a side effect.
    Scheduler::StopAll("x");
    EXPECT_EQ(scene.FindObject("x"), nullptr);

    bool keyed = false;
    bool own = false;
    // Running under a key creates a child of the Scheduler's object named after the key, whose
    // Empty component hosts the task.
    Scheduler::Run("x", Scheduler::DelayFrameMethod(2, [&] { keyed = true; }));
    Scheduler::Run(Scheduler::DelayFrameMethod(2, [&] { own = true; }));
    Engine::SceneObject* host = scene.FindObject("x");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Parent(), &Scheduler::Instance()->Owner());
    EXPECT_NE(host->GetComponent<Empty>(), nullptr);

    // Stops just the tasks under "x"; the one run without a key goes on and fires.
    Scheduler::StopAll("x");
    Frames(3);
    EXPECT_FALSE(keyed);
    EXPECT_TRUE(own);

    keyed = own = false;
    Scheduler::Run("x", Scheduler::DelayFrameMethod(1, [&] { keyed = true; }));
    Scheduler::Run(Scheduler::DelayFrameMethod(1, [&] { own = true; }));
    EXPECT_EQ(Scheduler::Instance()->Owner().ChildCount(), 1u);  // the same host again
    // Unlike StopAll with a key, this ends keyed and unkeyed tasks alike.
    Scheduler::StopAllCo();
    Frames(2);
    EXPECT_FALSE(keyed);
    EXPECT_FALSE(own);
}

TEST_F(SchedulerTest, TasksOnTheSchedulerOutliveTheCallerButOwnHostsCancel) {
    Engine::SceneObject* caller = scene.CreateObject("caller");
    auto* host = caller->AddComponent<Empty>();
    bool onScheduler = false;
    bool onCaller = false;
    Scheduler::Run(Scheduler::DelayFrameMethod(2, [&] { onScheduler = true; }));
    host->StartTask(Scheduler::DelayFrameMethod(2, [&] { onCaller = true; }));
    // Deactivating the caller cancels the task started on its own component, while the one on the
    // Scheduler does not depend on it.
    caller->SetActive(false);
    Frames(3);
    EXPECT_TRUE(onScheduler);
    EXPECT_FALSE(onCaller);
}

// The shared waits are plain values: awaiting one from many tasks at once is fine.
TEST_F(SchedulerTest, SharedWaitsServeManyTasks) {
    int done = 0;
    // A coroutine lambda reaches its captures through the closure object, which the task does not
    // copy. waiter must therefore live until the tasks finish, and so is a named local and not a
    // temporary.
    auto waiter = [&]() -> Engine::Task {
        co_await QuorvelFramework::Runtime::Utility::WaitFor::Second_0_5;
        co_await QuorvelFramework::Runtime::Utility::WaitFor::EndOfFrame;
        ++done;
    };
    for (int i = 0; i < 10; ++i) {
        Scheduler::Run(waiter());
    }
    // Half a second is 15 frames; the sixteenth leaves one over.
    Frames(16);
    EXPECT_EQ(done, 10);
}

}  // namespace
