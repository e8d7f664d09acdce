/*
 * Exercises coroutine tasks that a component starts and the scene resumes as its frames run. The
 * tests log marks carrying the frame number, so they can tell in which frame a wait ended. They
 * cover waits on frames, scaled and real time, conditions, child tasks and handles, and then the
 * ways a task ends: by finishing, by being stopped, with its host, or by an exception.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

class Host : public Engine::Component {};

struct TaskFixture : ::testing::Test {
    // Members are initialized in the order they are declared: the object needs the scene, and the
    // host needs the object.
    Engine::Scene scene;
    Engine::SceneObject* object = scene.CreateObject("host");
    Host* host = object->AddComponent<Host>();
    std::vector<std::string> log;

    void Frames(int count, float seconds = 0.1f) {
        for (int i = 0; i < count; ++i) {
            scene.Frame(seconds);
        }
    }
    // Tags an entry with the current frame number, for example "a@1"; before the first frame the
    // number is 0.
    std::string Mark(const std::string& what) {
        return what + "@" + std::to_string(scene.GetTime().FrameCount());
    }
};

TEST_F(TaskFixture, FirstStepRunsInsideStartAndNextFrameWaitsOneFrame) {
    // A coroutine lambda reaches its captures through the lambda object, so `task` must stay alive
    // until the coroutine has ended. The other tests name their lambdas for the same reason.
    auto task = [this]() -> Engine::Task {
        log.push_back(Mark("a"));
        co_await Engine::WaitNextFrame{};
        log.push_back(Mark("b"));
        co_await Engine::WaitEndOfFrame{};
        log.push_back(Mark("c"));
    };
    scene.Frame(0.1f);
    // Runs the body up to its first co_await before returning, hence "a@1" with no further frame.
    Engine::TaskHandle handle = host->StartTask(task());
    EXPECT_EQ(log, (std::vector<std::string>{"a@1"}));
    EXPECT_TRUE(handle.IsRunning());
    Frames(1);
    // The end-of-frame wait begun in frame 2 ends in that same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"a@1", "b@2", "c@2"}));
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(scene.Tasks().RunningCount(), 0u);
}

TEST_F(TaskFixture, ScaledWaitsStopAtTimeScaleZeroAndRealWaitsDoNot) {
    const Engine::WaitSeconds scaled{0.25f};  // one shared wait for both tasks
    auto onScaled = [&]() -> Engine::Task {
        co_await scaled;
        log.push_back(Mark("scaled"));
    };
    auto onReal = [&]() -> Engine::Task {
        co_await Engine::WaitRealSeconds{0.25f};
        log.push_back(Mark("real"));
    };
    host->StartTask(onScaled());
    host->StartTask(onReal());
    scene.GetTime().SetTimeScale(0.0f);
    Frames(5);
    // At 0.1 s a frame, 0.25 s is passed in the third frame.
    EXPECT_EQ(log, (std::vector<std::string>{"real@3"}));
    scene.GetTime().SetTimeScale(1.0f);
    Frames(3);
    // The five stopped frames counted for nothing, so the scaled wait ends three frames later, in
    // frame 8.
    EXPECT_EQ(log, (std::vector<std::string>{"real@3", "scaled@8"}));
}

TEST_F(TaskFixture, ConditionsChildTasksAndHandles) {
    bool open = false;
    auto child = [&]() -> Engine::Task {
        log.push_back(Mark("child starts"));
        co_await Engine::WaitUntil{[&] { return open; }};
        log.push_back(Mark("child ends"));
    };
    auto parent = [&]() -> Engine::Task {
        // The child starts within the parent's own first step, and the parent resumes in the frame
        // in which the child ends.
        co_await child();
        log.push_back(Mark("parent resumes"));
    };
    host->StartTask(parent());
    Frames(2);
    open = true;
    Frames(1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"child starts@0", "child ends@3", "parent resumes@3"}));

    auto waiter = [&](Engine::TaskHandle other) -> Engine::Task {
        co_await other;
        log.push_back(Mark("other done"));
    };
    auto forever = [&]() -> Engine::Task {
        while (true) {
            co_await Engine::WaitNextFrame{};
        }
    };
    log.clear();
    Engine::TaskHandle endless = host->StartTask(forever());
    host->StartTask(waiter(endless));
    Frames(2);
    EXPECT_TRUE(log.empty());
    // A stopped task counts as done for whoever awaits its handle.
    endless.Stop();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"other done@6"}));
}

TEST_F(TaskFixture, DeactivatingOrDestroyingTheHostEndsItsTasks) {
    int ticks = 0;
    auto counter = [&]() -> Engine::Task {
        while (true) {
            ++ticks;
            co_await Engine::WaitNextFrame{};
        }
    };
    host->StartTask(counter());
    Frames(2);
    // One tick inside StartTask and one for each of the two frames.
    EXPECT_EQ(ticks, 3);
    object->SetActive(false);
    Frames(2);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(scene.Tasks().RunningCount(), 0u);

    Testing::LogCapture capture;
    EXPECT_FALSE(host->StartTask(counter()).IsRunning()) << "an inactive host starts nothing";
    EXPECT_EQ(capture.Errors().size(), 1u);

    object->SetActive(true);
    host->StartTask(counter());
    host->StartTask(counter());
    scene.Destroy(object);
    Frames(2);
    EXPECT_EQ(scene.Tasks().RunningCount(), 0u);
}

TEST_F(TaskFixture, StopAllFromInsideATaskAndFailuresAreLogged) {
    auto stopper = [&]() -> Engine::Task {
        co_await Engine::WaitNextFrame{};
        // The step that is running carries on to its next co_await; after that the task is not
        // resumed.
        host->StopAllTasks();
        log.push_back("not reached after the step that stopped it");
        co_await Engine::WaitNextFrame{};
        log.push_back("never");
    };
    auto thrower = [&]() -> Engine::Task {
        co_await Engine::WaitNextFrame{};
        throw std::runtime_error("boom");
    };
    Testing::LogCapture capture;
    host->StartTask(stopper());
    // On a host of its own, so that the stopper's StopAllTasks does not end it before it throws.
    scene.CreateObject("other")->AddComponent<Host>()->StartTask(thrower());
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"not reached after the step that stopped it"}));
    // The exception ends its task and goes to the log; it does not escape from Frame.
    EXPECT_TRUE(capture.Contains("boom"));
    EXPECT_EQ(scene.Tasks().RunningCount(), 0u);
}

}  // namespace
