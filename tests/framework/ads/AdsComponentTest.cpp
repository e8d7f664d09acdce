// Rewarded videos from the simulated ad network through the ads component, in a headless scene
// with the main-thread dispatcher: what each network behaviour grants, on which thread, and
// how often.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/ads/RewardVideoOverlay.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/UiComponents.hpp"
#include "framework/ads/AdsComponent.hpp"
#include "framework/core/Loom.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::Ads::NetworkSettings;
using QuorvelFramework::Runtime::AdsComponent;
using QuorvelFramework::Runtime::AdsPlatform;

constexpr float kFrame = 1.0f / 30.0f;
constexpr const char* kMediation = "Config/Ad/MediationSDK_Android";

NetworkSettings Settings(const std::string& text) {
    std::string error;
    auto settings = NetworkSettings::Parse(text, error);
    EXPECT_TRUE(settings) << error;
    return settings.value_or(NetworkSettings{});
}

// A scene with the dispatcher and the ads component, started with a channel's configuration.
class AdsScene {
  public:
    explicit AdsScene(const std::string& settings, const char* configuration = kMediation) {
        Engine::RegisterUiComponents();
        scene.MakeCurrent();
        scene.CreateObject("Loom")->AddComponent<QuorvelFramework::Runtime::Loom>();
        AdsComponent::SetNetworkSettings(Settings(settings));
        ads = scene.CreateObject("Ads")->AddComponent<AdsComponent>();
        ads->UseConfiguration(configuration);
        scene.Frame(kFrame);
    }
    ~AdsScene() {
        scene.Clear();
        AdsComponent::SetNetworkSettings({});
    }

    // Frames (with a little real time for the network's thread) until `done` holds or ten real
    // seconds have passed; whether it holds.
    bool FrameUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            scene.Frame(kFrame);
        }
        return done();
    }
    // Frames for a stretch of game time, giving the network's thread a moment in each.
    void FrameFor(float seconds) {
        for (float t = 0.0f; t < seconds; t += kFrame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            scene.Frame(kFrame);
        }
    }
    Engine::Ads::RewardVideoOverlay& Overlay() { return *ads->Overlay(); }

    Engine::Scene scene;
    AdsComponent* ads = nullptr;
};

// What the caller's callback heard.
struct Grants {
    std::vector<bool> values;
    bool offMainThread = false;

    std::function<void(bool)> Callback() {
        const std::thread::id main = std::this_thread::get_id();
        return [this, main](bool value) {
            values.push_back(value);
            offMainThread |= std::this_thread::get_id() != main;
        };
    }
};

enum class Viewer { WatchesToTheEnd, ClosesEarly };

struct NetworkCase {
    const char* settings;
    Viewer viewer;
    // Whether a video is found, and the grants the caller hears from one request.
    bool ready;
    std::vector<bool> grants;
};

class NetworkTable : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(NetworkTable, GrantsOnlyAVideoWatchedToTheEndAndOnlyOnce) {
    const NetworkCase& c = GetParam();
    AdsScene ads(c.settings);
    ASSERT_TRUE(ads.FrameUntil([&] { return ads.ads->AdInitSuccess(); }));
    EXPECT_EQ(ads.ads->CurrentAdsPlatform(), AdsPlatform::MediationAds);
    // The first load is asked for by the start; it answers after the latency.
    if (c.ready) {
        ASSERT_TRUE(ads.FrameUntil([&] { return ads.ads->IsRewardVideoReady(); }));
    } else {
        ads.FrameFor(0.5f);
        EXPECT_FALSE(ads.ads->IsRewardVideoReady());
    }

    Grants grants;
    ads.ads->ShowRewardVideo(grants.Callback());
    if (c.ready) {
        EXPECT_TRUE(ads.Overlay().Playing());
        if (c.viewer == Viewer::ClosesEarly) {
            ads.FrameFor(0.1f);
            ads.Overlay().Close();
        }
        ASSERT_TRUE(ads.FrameUntil([&] { return !ads.Overlay().Playing(); }));
    }
    // Long enough for every reply the network sends to arrive.
    ads.FrameFor(0.5f);
    EXPECT_EQ(grants.values, c.grants);
    EXPECT_FALSE(grants.offMainThread);
}

INSTANTIATE_TEST_SUITE_P(
    Ads, NetworkTable,
    ::testing::Values(
        NetworkCase{"latency=0,length=0.3,seed=1", Viewer::WatchesToTheEnd, true, {true}},
        NetworkCase{"latency=0.2,length=0.3,seed=1", Viewer::WatchesToTheEnd, true, {true}},
        NetworkCase{"latency=0,length=1,seed=1", Viewer::ClosesEarly, true, {}},
        // The simulated viewer leaves half-way through every video.
        NetworkCase{"latency=0,length=0.3,close=1,seed=1", Viewer::WatchesToTheEnd, true, {}},
        // A network that repeats its reward reply still pays once.
        NetworkCase{"latency=0,length=0.3,rewards=3,seed=1", Viewer::WatchesToTheEnd, true, {true}},
        // An empty inventory and a failing network: nothing to show, nothing granted.
        NetworkCase{"latency=0,fill=0,seed=1", Viewer::WatchesToTheEnd, false, {}},
        NetworkCase{"latency=0,fail=1,seed=1", Viewer::WatchesToTheEnd, false, {}}));

TEST(Ads, AShowBeforeAVideoIsReadyLoadsOneAndShowsItOnTheMainThread) {
    AdsScene ads("latency=0.3,length=0.2,seed=2");
    ASSERT_TRUE(ads.FrameUntil([&] { return ads.ads->AdInitSuccess(); }));
    // The start's load is still on its way.
    ASSERT_FALSE(ads.ads->IsRewardVideoReady());
    Grants grants;
    ads.ads->ShowRewardVideo(grants.Callback());
    ASSERT_TRUE(ads.FrameUntil([&] { return ads.Overlay().Playing(); }));
    ASSERT_TRUE(ads.FrameUntil([&] { return !grants.values.empty(); }));
    EXPECT_EQ(grants.values, std::vector<bool>{true});
    EXPECT_FALSE(grants.offMainThread);
}

TEST(Ads, ThreeSecondsOfGameTimeAfterAVideoClosesTheNextOneIsLoaded) {
    AdsScene ads("latency=0,length=0.2,seed=3");
    ASSERT_TRUE(ads.FrameUntil([&] { return ads.ads->IsRewardVideoReady(); }));
    Grants grants;
    ads.ads->ShowRewardVideo(grants.Callback());
    ASSERT_TRUE(ads.FrameUntil([&] { return !ads.Overlay().Playing(); }));
    // Frozen game time holds the reload back.
    ads.scene.GetTime().SetTimeScale(0.0f);
    ads.FrameFor(4.0f);
    EXPECT_FALSE(ads.ads->IsRewardVideoReady());
    ads.scene.GetTime().SetTimeScale(1.0f);
    ads.FrameFor(2.5f);
    EXPECT_FALSE(ads.ads->IsRewardVideoReady());
    EXPECT_TRUE(ads.FrameUntil([&] { return ads.ads->IsRewardVideoReady(); }));
}

struct ChannelCase {
    const char* configuration;
    const char* error;
};

class ChannelWithoutAds : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelWithoutAds, HasNoVideoReadyAndShowsNothing) {
    Testing::LogCapture log;
    AdsScene ads("latency=0", GetParam().configuration);
    ads.FrameFor(0.3f);
    EXPECT_FALSE(ads.ads->AdInitSuccess());
    EXPECT_FALSE(ads.ads->IsRewardVideoReady());
    Grants grants;
    ads.ads->ShowRewardVideo(grants.Callback());
    ads.FrameFor(0.3f);
    EXPECT_TRUE(grants.values.empty());
    EXPECT_EQ(ads.ads->Overlay(), nullptr);
    if (*GetParam().error != '\0') {
        EXPECT_TRUE(log.Contains(GetParam().error));
    }
}

INSTANTIATE_TEST_SUITE_P(Ads, ChannelWithoutAds,
                         ::testing::Values(ChannelCase{"", ""},
                                           ChannelCase{"Config/Ad/Nowhere", "没找到广告配置"}));

}  // namespace
