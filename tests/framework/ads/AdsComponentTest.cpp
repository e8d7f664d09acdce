// Rewarded videos from the simulated ad network through the ads component, in a headless scene
// with the main-thread dispatcher: what each network behaviour grants, on which thread, and
// how often.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ads/RewardVideoOverlay.hpp"
#include "engine/bridge/MessageDelivery.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/UiComponents.hpp"
#include "framework/ads/AdsComponent.hpp"
#include "framework/ads/DesktopQuorvelAds.hpp"
#include "framework/ads/QuorvelAdsCallback.hpp"
#include "framework/ads/QuorvelAdsReceiver.hpp"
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

// The phone makers' channels through their own ad library, answered by the desktop's: each
// channel's reward (Vivo's is its full-screen ad), a repeated reply, an early close and the
// library's errors, with a stray reply after the request to show that it pays nothing.
struct MakerChannel {
    const char* configuration;
    AdsPlatform platform;
    // The reply that pays on this channel.
    const char* rewardReply;
    const char* appId;
};

struct MakerRequest {
    const char* what;
    const char* settings;
    Viewer viewer;
    bool plays;
    std::vector<bool> grants;
};

TEST(Ads, TheMakersChannelsPayAVideoWatchedToTheEndOnceAndNothingElse) {
    const MakerChannel channels[] = {
        {"Config/Ad/Vivo", AdsPlatform::Vivo, "InterstitialShow", "skarden-desktop-Vivo"},
        {"Config/Ad/Oppo", AdsPlatform::Oppo, "RewardVerifyComplete", "skarden-desktop-Oppo"},
        {"Config/Ad/Mi", AdsPlatform::Mi, "RewardVerifyComplete", "skarden-desktop-Mi"}};
    const MakerRequest requests[] = {
        {"watched to the end", "length=0.3,seed=1", Viewer::WatchesToTheEnd, true, {true}},
        {"a repeated reply", "length=0.3,rewards=3,seed=1", Viewer::WatchesToTheEnd, true, {true}},
        {"closed early", "length=1,seed=1", Viewer::ClosesEarly, true, {}},
        {"the viewer leaves", "length=0.3,close=1,seed=1", Viewer::WatchesToTheEnd, true, {}},
        {"no fill", "fill=0,seed=1", Viewer::WatchesToTheEnd, false, {}},
        {"a failure", "fail=1,seed=1", Viewer::WatchesToTheEnd, false, {}}};
    for (const MakerChannel& channel : channels) {
        for (const MakerRequest& request : requests) {
            SCOPED_TRACE(std::string(channel.configuration) + ": " + request.what);
            Testing::LogCapture log;
            QuorvelFramework::Runtime::RegisterDesktopQuorvelAds();
            AdsScene ads(request.settings, channel.configuration);
            ASSERT_TRUE(ads.ads->AdInitSuccess());
            EXPECT_EQ(ads.ads->CurrentAdsPlatform(), channel.platform);
            EXPECT_TRUE(ads.ads->IsRewardVideoReady());

            Grants grants;
            ads.ads->ShowRewardVideo(grants.Callback());
            auto overlays = ads.scene.FindComponents<Engine::Ads::RewardVideoOverlay>();
            ASSERT_EQ(overlays.size(), 1u);
            Engine::Ads::RewardVideoOverlay& overlay = *overlays.front();
            EXPECT_EQ(overlay.Playing(), request.plays);
            if (request.viewer == Viewer::ClosesEarly) {
                ads.FrameFor(0.1f);
                overlay.Close();
            }
            ASSERT_TRUE(ads.FrameUntil([&] { return !overlay.Playing(); }));
            EXPECT_EQ(grants.values, request.grants);

            // A reply the library sends late, or twice, finds no request to pay.
            const nlohmann::json stray = {{"methodName", channel.rewardReply},
                                          {"paramList", {"desktop-reward-video"}}};
            EXPECT_TRUE(Engine::Bridge::SendMessage(
                QuorvelFramework::Runtime::QuorvelAdsReceiver::kObjectName,
                QuorvelFramework::Runtime::QuorvelAdsReceiver::kMethodName, stray.dump()));
            EXPECT_EQ(grants.values, request.grants);
            EXPECT_FALSE(grants.offMainThread);
            EXPECT_FALSE(log.Contains(channel.appId)) << "the app id reached the log";
        }
    }
}

TEST(Ads, AReplyCallsTheCallbackOfItsNameWithItsFirstTextAndIgnoresTheRest) {
    using QuorvelFramework::Runtime::QuorvelAdsCallback;
    Engine::Scene scene;
    scene.MakeCurrent();
    QuorvelFramework::Runtime::QuorvelAdsReceiver* receiver =
        QuorvelFramework::Runtime::QuorvelAdsReceiver::GetInstance();
    ASSERT_NE(receiver, nullptr);
    std::vector<std::string> heard;
    QuorvelAdsCallback::RewardVerifyCompleteCallback = [&](const std::optional<std::string>& p) {
        heard.push_back(p.value_or("<none>"));
    };
    const struct {
        const char* message;
        std::vector<std::string> heard;
    } cases[] = {
        {R"({"methodName":"RewardVerifyComplete","paramList":["slot"]})", {"slot"}},
        {R"({"methodName":"RewardVerifyComplete","paramList":[7]})", {"<none>"}},
        {R"({"methodName":"RewardVerifyComplete","paramList":[]})", {}},
        {R"({"methodName":"RewardVerifyComplete","paramList":"slot"})", {}},
        {R"({"methodName":"RewardVerifyComplete"})", {}},
        {R"({"methodName":"SomethingElse","paramList":["slot"]})", {}},
        {R"({"paramList":["slot"]})", {}},
        {R"(not json)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        heard.clear();
        receiver->OnJavaCallback(c.message);
        EXPECT_EQ(heard, c.heard);
    }
    QuorvelAdsCallback::ClearAll();
    scene.Clear();
}

}  // namespace
