// The result panel's Double in the real main scene with the real ad services of a channel (the
// simulated mediation network, or the desktop's answer to the maker's ad library): the video
// plays in its overlay with a countdown, watching it to the end pays four times the distance,
// closing it early pays nothing and leaves the panel, and an empty inventory says so.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/ads/RewardVideoOverlay.hpp"
#include "engine/ui/Text.hpp"
#include "framework/ads/AdsComponent.hpp"
#include "game/BuildConfiguration.hpp"
#include "game/Game.hpp"
#include "game/screens/LobbyComponent.hpp"
#include "tests/game/screens/ScreenScene.hpp"

namespace {

using Skarden::Game;
using Skarden::MarketPlatform;

enum class Viewer { WatchesToTheEnd, ClosesEarly };

struct DoubleCase {
    MarketPlatform channel;
    const char* settings;
    Viewer viewer;
    // Whether a video plays; and the coins the panel pays for a 1234 m round.
    bool plays;
    std::int64_t paid;
};

class ResultPanelVideo : public Testing::ScreenScene,
                         public ::testing::WithParamInterface<DoubleCase> {
  protected:
    ~ResultPanelVideo() override { Game::LauncherCallback = nullptr; }

    // The game started again for the case's channel and ad network.
    void StartFor(const DoubleCase& c) {
        const MarketPlatform channel = c.channel;
        Game::LauncherCallback = [channel] {
            Skarden::BuildConfiguration configuration = Skarden::BuildConfiguration::Instance();
            configuration.MarketPlatform = channel;
            Game::InitChannelAndSdk(configuration, false);
        };
        std::string error;
        const auto settings = Engine::Ads::NetworkSettings::Parse(c.settings, error);
        ASSERT_TRUE(settings) << error;
        QuorvelFramework::Runtime::AdsComponent::SetNetworkSettings(*settings);
        Restart();
        ASSERT_EQ(Game::MarketPlatform(), channel);
    }
    void Wait(float seconds) {
        for (float t = 0.0f; t < seconds; t += kStep) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame();
        }
    }
    Engine::Ads::RewardVideoOverlay* Overlay() {
        auto overlays = Scene().FindComponents<Engine::Ads::RewardVideoOverlay>(true);
        return overlays.size() == 1 ? overlays.front() : nullptr;
    }
};

TEST_P(ResultPanelVideo, DoublePaysFourTimesOnlyForAVideoWatchedToTheEnd) {
    const DoubleCase& c = GetParam();
    StartFor(c);
    Skarden::LobbyComponent* lobby = Skarden::LobbyComponent::Current();
    // A mediation network has its first video once it has started and loaded; an empty one
    // has had the time to find none.
    if (c.plays) {
        ASSERT_TRUE(RunUntil([] { return Game::Ads()->IsRewardVideoReady(); }));
    } else {
        Wait(1.0f);
    }
    const std::int64_t before = central->UserData.Coin;
    lobby->ShowResultPanel(1234, false);
    Engine::SceneObject* dialog = lobby->ResultDialog.Get();
    Click(dialog->Find("Double"));

    Engine::Ads::RewardVideoOverlay* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->Playing(), c.plays);
    if (c.plays) {
        EXPECT_GT(overlay->SecondsLeft(), 0);
        EXPECT_EQ(TextOf(&overlay->Owner(), "Screen/Countdown/Label"),
                  "Reward in " + std::to_string(overlay->SecondsLeft()) + " s");
        if (c.viewer == Viewer::ClosesEarly) {
            Click(overlay->Owner().Find("Screen/Close"));
        }
        ASSERT_TRUE(RunUntil([&] { return !overlay->Playing(); }));
        // Replies that come late or twice find nothing more to pay.
        Wait(1.0f);
    } else {
        EXPECT_TRUE(Toasted(Game::Localization()->GetScriptString("广告还没准备好，请稍后")));
    }
    EXPECT_EQ(central->UserData.Coin, before + c.paid);
    EXPECT_EQ(dialog->ActiveSelf(), c.paid == 0) << "the panel stays until it pays";
}

INSTANTIATE_TEST_SUITE_P(
    Channels, ResultPanelVideo,
    ::testing::Values(
        DoubleCase{MarketPlatform::AndroidDomestic, "latency=0,length=0.5,seed=1",
                   Viewer::WatchesToTheEnd, true, 4936},
        DoubleCase{MarketPlatform::AndroidDomestic, "latency=0,length=5,rewards=2,seed=1",
                   Viewer::ClosesEarly, true, 0},
        DoubleCase{MarketPlatform::AndroidDomestic, "latency=0,fill=0,seed=1",
                   Viewer::WatchesToTheEnd, false, 0},
        DoubleCase{MarketPlatform::Vivo, "length=0.5,rewards=2,seed=1", Viewer::WatchesToTheEnd,
                   true, 4936},
        DoubleCase{MarketPlatform::Vivo, "length=5,seed=1", Viewer::ClosesEarly, true, 0},
        DoubleCase{MarketPlatform::Oppo, "length=0.5,rewards=2,seed=1", Viewer::WatchesToTheEnd,
                   true, 4936},
        DoubleCase{MarketPlatform::Mi, "length=5,seed=1", Viewer::ClosesEarly, true, 0}));

}  // namespace
