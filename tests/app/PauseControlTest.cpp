#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/play/GameSession.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/Game.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/screens/LobbyComponent.hpp"
#include "tests/support/TempDir.hpp"

namespace {

TEST(PauseControl, EscapePausesTheGameAndEscapeAgainResumesIt) {
    Testing::TempDir data;
    Skarden::RegisterAllComponents();
    Engine::DataFolder::Use(data.Path());
    Skarden::GameSession session;
    std::string error;
    ASSERT_TRUE(session.Load("Scenes/Main", error)) << error;
    // Frames count from 1: Escape goes down on frames 3 and 6.
    session.Input().Hold(Engine::Key::Escape, 3, 4);
    session.Input().Hold(Engine::Key::Escape, 6, 8);
    const Engine::Time& time = session.Scene().GetTime();
    for (int frame = 1; frame <= 7; ++frame) {
        session.App().Step(1.0f / 30.0f);
        const float expected = frame >= 3 && frame < 6 ? 0.0f : 1.0f;
        EXPECT_EQ(time.TimeScale(), expected) << "frame " << frame;
    }
}

// The program's game in its first, coached round: the player presses Escape twice during each
// coached tap. The first pauses (no tap counts there, however long), the second returns to the
// tutorial's freeze, and the tap after the hint's half second goes on as coached; the rounds
// after it are not coached and play as usual.
TEST(PauseControl, EscapeTwiceDuringACoachedTapPausesAndReturnsToTheFreeze) {
    Testing::TempDir data;
    Skarden::RegisterAllComponents();
    Engine::DataFolder::Use(data.Path());
    Engine::Preferences store(data / "preferences.json");
    Skarden::GameSession session;
    std::string error;
    ASSERT_TRUE(session.Load("Scenes/Main", error)) << error;
    for (auto* settings :
         session.Scene().FindComponents<QuorvelFramework::Runtime::SettingComponent>()) {
        settings->UseStore(store);
    }
    constexpr float kStep = 1.0f / 30.0f;
    const Engine::Time& time = session.Scene().GetTime();
    const auto step = [&](int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            session.App().Step(kStep);
        }
    };
    const auto press = [&](Engine::Key key) {
        const uint64_t next = time.FrameCount() + 1;
        session.Input().Hold(key, next, next + 1);
        step();
    };
    const auto runUntil = [&](const std::function<bool()>& condition) {
        for (int i = 0; i < 3000 && !condition(); ++i) {
            step();
        }
        return condition();
    };
    step();
    auto* central = session.Scene().FindComponents<Skarden::CentralControlComponent>().front();
    const Skarden::CarControl& car = *central->CarControl;
    ASSERT_FALSE(central->UserData.TutorialDone);

    press(Engine::Key::Enter);
    for (Skarden::CarState state : {Skarden::CarState::FirstAccelerate,
                                    Skarden::CarState::SecondAccelerate, Skarden::CarState::Jump}) {
        SCOPED_TRACE(Skarden::CarStateName(state));
        ASSERT_TRUE(runUntil([&] { return car.TutorialShown(); }));
        ASSERT_EQ(car.State, state);
        const float frozen = car.RunningTime();
        const int taps = car.TapCount();

        press(Engine::Key::Escape);
        EXPECT_TRUE(Skarden::Game::PlayerPaused());
        EXPECT_EQ(time.TimeScale(), 0.0f);
        step(30);
        press(Engine::Key::Space);
        EXPECT_EQ(car.TapCount(), taps) << "a tap counted in the pause";

        press(Engine::Key::Escape);
        EXPECT_FALSE(Skarden::Game::PlayerPaused());
        EXPECT_EQ(time.TimeScale(), 0.0f) << "the pause's end undid the tutorial's freeze";
        EXPECT_TRUE(car.TutorialShown());
        step(18);
        EXPECT_EQ(car.RunningTime(), frozen);
        press(Engine::Key::Space);
        ASSERT_EQ(car.TapCount(), taps + 1);
        EXPECT_EQ(car.Taps()[taps].quality, Skarden::ClickQuality::Perfect);
        EXPECT_FALSE(car.TutorialShown());
        EXPECT_EQ(time.TimeScale(), 1.0f);
    }
    EXPECT_EQ(car.State, Skarden::CarState::Flying);
    EXPECT_TRUE(central->UserData.TutorialDone);
    ASSERT_TRUE(runUntil([&] { return !central->InRound(); }));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A car the round has won is shown first; Enter puts it away. Then the round's result
        // panel has the keys (its Receive is selected): Enter takes the coins, and Enter again
        // starts the next round.
        for (int won = 0;
             won < 20 && Skarden::LobbyComponent::Current()->NewCarPanel->ActiveInHierarchy();
             ++won) {
            press(Engine::Key::Enter);
            step();
        }
        press(Engine::Key::Enter);
        step();
        press(Engine::Key::Enter);
        ASSERT_TRUE(runUntil([&] { return car.State == Skarden::CarState::FirstAccelerate; }));
        for (int tap = 0; tap < 3; ++tap) {
            const float target = *car.WindowOpening() + 0.9f;
            ASSERT_TRUE(runUntil([&] { return car.RunningTime() + kStep >= target; }));
            EXPECT_FALSE(car.TutorialShown());
            press(Engine::Key::Space);
            ASSERT_EQ(car.TapCount(), tap + 1);
            EXPECT_EQ(car.Taps()[tap].quality, Skarden::ClickQuality::Perfect);
        }
        EXPECT_EQ(car.State, Skarden::CarState::Flying);
        EXPECT_EQ(time.TimeScale(), 1.0f);
        ASSERT_TRUE(runUntil([&] { return !central->InRound(); }));
    }
}

}  // namespace
