// The social network on the foreign Android channel, answered by the desktop's service: the
// round owner starts it and reports the app's activation, and the game hidden by it (the window
// leaving the front) stands still and goes on when shown, unless a pause already held it.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/play/GameSession.hpp"
#include "engine/platform/DataFolder.hpp"
#include "framework/services/AnalyticsLog.hpp"
#include "game/BuildConfiguration.hpp"
#include "game/Game.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Skarden::Game;

constexpr float kStep = 1.0f / 30.0f;

// The main scene built for the foreign Android channel, with a window that can be sent away.
class SocialNetworkTest : public ::testing::Test {
  protected:
    SocialNetworkTest() {
        Skarden::RegisterAllComponents();
        Engine::DataFolder::Use(data.Path());
        Game::LauncherCallback = [] {
            Skarden::BuildConfiguration configuration = Skarden::BuildConfiguration::Instance();
            configuration.MarketPlatform = Skarden::MarketPlatform::AndroidForeign;
            Game::InitChannelAndSdk(configuration, false);
        };
        std::string error;
        EXPECT_TRUE(session.Load("Scenes/Main", error)) << error;
        session.Input().SetDriver([this](Engine::InputState& state, const Engine::Time& time) {
            state.inFront = inFront;
            state.keys = {};
            if (time.FrameCount() == pressFrame) {
                state.keys[static_cast<std::size_t>(pressKey)] = true;
            }
        });
        Step(3);
    }
    ~SocialNetworkTest() override { Game::LauncherCallback = nullptr; }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            session.App().Step(kStep);
        }
    }
    void Press(Engine::Key key) {
        pressKey = key;
        pressFrame = session.Scene().GetTime().FrameCount() + 1;
        Step();
    }
    float TimeScale() { return session.Scene().GetTime().TimeScale(); }
    Skarden::CentralControlComponent& Central() {
        return *session.Scene().FindComponents<Skarden::CentralControlComponent>().front();
    }

    Testing::TempDir data;
    Skarden::GameSession session;
    bool inFront = true;
    Engine::Key pressKey = Engine::Key::Count;
    uint64_t pressFrame = 0;
};

TEST_F(SocialNetworkTest, TheStartReportsTheAppsActivationAsAnAnalyticsEvent) {
    ASSERT_EQ(Game::MarketPlatform(), Skarden::MarketPlatform::AndroidForeign);
    ASSERT_TRUE(QuorvelFramework::Runtime::AnalyticsLog::Flush());
    std::ifstream file(data / "Analytics.jsonl");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("\"event\":\"activate_app\""), std::string::npos) << text.str();
}

TEST_F(SocialNetworkTest, HiddenTheGameStandsStillAndShownItGoesOn) {
    inFront = false;
    Step();
    EXPECT_EQ(TimeScale(), 0.0f);
    Step(10);
    EXPECT_EQ(TimeScale(), 0.0f);
    inFront = true;
    Step();
    EXPECT_EQ(TimeScale(), 1.0f);
}

TEST_F(SocialNetworkTest, HiddenAndShownDuringThePlayersPauseTheGameStaysPaused) {
    Press(Engine::Key::Escape);
    ASSERT_TRUE(Game::PlayerPaused());
    inFront = false;
    Step(5);
    inFront = true;
    Step(5);
    EXPECT_EQ(TimeScale(), 0.0f) << "showing the game ended the player's pause";
    EXPECT_TRUE(Game::PlayerPaused());
    Press(Engine::Key::Escape);
    EXPECT_EQ(TimeScale(), 1.0f);
}

TEST_F(SocialNetworkTest, HiddenAndShownDuringACoachedTapTheFreezeHolds) {
    const Skarden::CarControl& car = *Central().CarControl;
    ASSERT_FALSE(Central().UserData.TutorialDone);
    Press(Engine::Key::Enter);
    for (int i = 0; i < 3000 && !car.TutorialShown(); ++i) {
        Step();
    }
    ASSERT_TRUE(car.TutorialShown());
    const float frozen = car.RunningTime();
    inFront = false;
    Step(10);
    inFront = true;
    Step(10);
    EXPECT_EQ(TimeScale(), 0.0f) << "showing the game ended the tutorial's freeze";
    EXPECT_EQ(car.RunningTime(), frozen);
    EXPECT_TRUE(car.TutorialShown());
    // The hint's half second has long passed on real time: the tap is taken, and the game goes on.
    Press(Engine::Key::Space);
    EXPECT_EQ(car.TapCount(), 1);
    EXPECT_EQ(TimeScale(), 1.0f);
}

}  // namespace
