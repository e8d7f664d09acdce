#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/SceneObject.hpp"
#include "game/ClickQuality.hpp"
#include "tests/game/round/RoundScene.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Skarden::CarState;
using Skarden::ClickQuality;

class CarControlTest : public Testing::RoundScene {
  protected:
    void SetUp() override { central->UserData.TutorialDone = true; }
};

TEST_F(CarControlTest, FirstTapIsGradedByHowLateInItsWindowItComes) {
    struct Case {
        float offset;
        ClickQuality quality;
        CarState after;
    };
    const Case cases[] = {
        {0.0f, ClickQuality::Good, CarState::SecondAccelerate},
        {0.5f, ClickQuality::Great, CarState::SecondAccelerate},
        {0.85f, ClickQuality::Perfect, CarState::SecondAccelerate},
        {1.0f, ClickQuality::Good, CarState::SecondAccelerate},
        {1.5f, ClickQuality::Fail, CarState::Finish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        StartRound();
        EXPECT_EQ(car->WindowOpening(), 3.0f);
        TapInWindow(c.offset);
        ASSERT_EQ(car->TapCount(), 1);
        EXPECT_EQ(car->Taps()[0].quality, c.quality);
        EXPECT_EQ(car->State, c.after);
        // Play the round out so the next case starts from the lobby.
        ASSERT_TRUE(RunUntil([this] { return !central->InRound(); }));
    }
}

TEST_F(CarControlTest, TapBeforeTheWindowIsIgnoredAndAMissedWindowEndsTheRunUp) {
    StartRound();
    TapInWindow(-0.3f);
    EXPECT_EQ(car->TapCount(), 0);
    EXPECT_EQ(car->State, CarState::FirstAccelerate);
    ASSERT_TRUE(RunUntil([this] { return car->State != CarState::FirstAccelerate; }));
    EXPECT_EQ(car->State, CarState::Finish);
    EXPECT_GT(car->RunningTime(), car->FirstAddForceTime() + 1.5f);
}

TEST_F(CarControlTest, HoldingTheKeyThroughTheOpeningIsNoTap) {
    StartRound();
    const uint64_t now = scene.GetTime().FrameCount();
    // Down before the window opens and kept down well into it.
    input.Hold(Engine::Key::Space, now + 1, now + 120);
    ASSERT_TRUE(RunUntil([this] { return car->RunningTime() > 3.6f; }));
    EXPECT_EQ(car->TapCount(), 0);
    EXPECT_EQ(car->State, CarState::FirstAccelerate);
}

TEST_F(CarControlTest, JumpGrowsWithThePerfectComboAndAGreatTapClearsIt) {
    struct Case {
        float second;
        bool combo;
        float factor;
    };
    // Perfect × 1.5, and × 1.1 more while every tap was Perfect.
    const Case cases[] = {{0.9f, true, 1.65f}, {0.6f, false, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        StartRound();
        TapInWindow(0.9f);
        TapInWindow(c.second);
        TapInWindow(0.9f);
        ASSERT_EQ(car->State, CarState::Flying);
        EXPECT_EQ(car->PerfectCombo(), c.combo);
        EXPECT_EQ(car->JumpForce(), car->JumpPower() * 1.5f * (c.combo ? 1.1f : 1.0f));
        EXPECT_FLOAT_EQ(car->JumpForce().y, 1000.0f * c.factor);
        ASSERT_TRUE(RunUntil([this] { return !central->InRound(); }));
    }
}

TEST_F(CarControlTest, TutorialHoldsTheGameUntilTheHintWasShownHalfASecond) {
    central->UserData.TutorialDone = false;
    StartRound();
    ASSERT_TRUE(RunUntil([this] { return car->TutorialShown(); }));
    EXPECT_EQ(scene.GetTime().TimeScale(), 0.0f);
    float factor = 0.0f;
    EXPECT_EQ(car->GetScore(*car->WindowOpening(), factor), ClickQuality::Perfect);
    const float frozen = car->RunningTime();

    // Too soon: the hint has not been up for half a second of real time.
    PressNextFrame(Engine::Key::Space);
    Frame();
    Frame();
    EXPECT_EQ(car->TapCount(), 0);
    for (int i = 0; i < 15; ++i) {
        Frame();
    }
    EXPECT_EQ(car->RunningTime(), frozen);
    PressNextFrame(Engine::Key::Space);
    Frame();
    ASSERT_EQ(car->TapCount(), 1);
    EXPECT_EQ(car->Taps()[0].quality, ClickQuality::Perfect);
    EXPECT_FALSE(car->TutorialShown());
    EXPECT_EQ(scene.GetTime().TimeScale(), 1.0f);
    EXPECT_FALSE(central->UserData.TutorialDone);

    // The jump tap of the coached round completes the tutorial and saves it.
    for (CarState state : {CarState::SecondAccelerate, CarState::Jump}) {
        ASSERT_EQ(car->State, state);
        ASSERT_TRUE(RunUntil([this] { return car->TutorialShown(); }));
        for (int i = 0; i < 18; ++i) {
            Frame();
        }
        PressNextFrame(Engine::Key::Space);
        Frame();
    }
    EXPECT_EQ(car->State, CarState::Flying);
    EXPECT_TRUE(central->UserData.TutorialDone);
    EXPECT_TRUE(std::filesystem::exists(data / "Save" / "UserData.json"));
}

TEST_F(CarControlTest, ACarThatKeepsCreepingIsStoppedByTheTimeOutAndTheRoundEnds) {
    // Finish as after a missed tap, and FreeFall as a car whose fuel ran out on the road:
    // both must end their round although the car never comes to rest by itself.
    bool ended = false;
    bool timedOut = false;
    central->AddRoundEndListener([&](const Skarden::CentralControlComponent::RoundResult& result) {
        ended = true;
        timedOut = result.TimedOut;
    });
    for (CarState stalled : {CarState::Finish, CarState::FreeFall}) {
        SCOPED_TRACE(Skarden::CarStateName(stalled));
        Testing::LogCapture log;
        ended = false;
        StartRound();
        car->State = stalled;
        const bool stopped = RunUntil(
            [&] {
                if (!log.Contains("超时重置")) {
                    car->Rigidbody->SetVelocity(glm::vec3(0.0f, 0.0f, 0.5f));
                }
                return ended;
            },
            40.0f);
        EXPECT_TRUE(stopped);
        EXPECT_TRUE(timedOut);
        EXPECT_EQ(car->State, CarState::Wait);
        EXPECT_EQ(car->GetTransform().Position(), glm::vec3(0.0f));
    }
}

TEST_F(CarControlTest, ACarThatCanNeverLandEndsItsRoundWithTheDistanceItFlew) {
    // A car under the road (past its end, or through it) and one that nothing brings down
    // (here the world loses its gravity) would fly on for ever; the failsafe ends the round,
    // the first at once, the second when it has been in the air longer than any flight of
    // its round can last, and not before.
    Engine::PhysicsWorld& physics = *scene.GetSystem<Engine::PhysicsWorld>();
    const glm::vec3 gravity = physics.Gravity();
    struct Case {
        const char* name;
        std::function<void()> leave;
        const char* log;
        bool afterTheLongestFlight;
    };
    const Case cases[] = {
        {"under the road",
         [this] {
             const glm::vec3 at = car->GetTransform().Position();
             car->Rigidbody->SetPosition(glm::vec3(at.x, -60.0f, at.z));
         },
         "fell under the road", false},
        {"no way down", [&] { physics.SetGravity(glm::vec3(0.0f)); }, "touched nothing", true},
    };
    Skarden::CentralControlComponent::RoundResult result;
    central->AddRoundEndListener(
        [&](const Skarden::CentralControlComponent::RoundResult& ended) { result = ended; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::LogCapture log;
        StartRound();
        for (int tap = 0; tap < 3; ++tap) {
            TapInWindow(0.9f);
        }
        ASSERT_EQ(car->State, CarState::Flying);
        const float bound = car->LongestFlightSeconds();
        ASSERT_GT(bound, 60.0f);
        Frame();
        c.leave();
        const double flown = car->Distance;
        const float left = car->RunningTime();
        ASSERT_TRUE(RunUntil([this] { return !central->InRound(); }, bound + 60.0f));
        physics.SetGravity(gravity);
        EXPECT_TRUE(result.Lost);
        EXPECT_GE(result.Distance, flown);
        EXPECT_EQ(result.Score, static_cast<std::int64_t>(result.Distance));
        EXPECT_TRUE(log.Contains(c.log));
        const float took = car->RunningTime() - left;
        if (c.afterTheLongestFlight) {
            EXPECT_GT(took, bound);
        }
        // The running clock stops as the round-end step begins.
        EXPECT_LT(took, (c.afterTheLongestFlight ? bound : 0.0f) + 1.0f);
    }
}

}  // namespace
