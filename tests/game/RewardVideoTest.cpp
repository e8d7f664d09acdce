// The game's one offer of a rewarded video, through the hub with the real ads, toast and
// localization components: a ready video pays the caller once when watched, an empty
// inventory tells the player in the interface language and asks for a load.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/ads/RewardVideoOverlay.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/UiComponents.hpp"
#include "engine/ui/UiRect.hpp"
#include "framework/ads/AdsComponent.hpp"
#include "framework/core/Loom.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "framework/services/ServiceComponents.hpp"
#include "framework/services/ToastComponent.hpp"
#include "game/Game.hpp"
#include "game/RewardVideo.hpp"

namespace {

using QuorvelFramework::Runtime::AdsComponent;
using QuorvelFramework::Runtime::Language;
using QuorvelFramework::Runtime::LocalizationComponent;
using QuorvelFramework::Runtime::ToastComponent;
using Skarden::Game;

// Scene time moved on by one call to Frame. It is not tied to the clock: thirty frames make one
// second of scene time however quickly the loop runs them.
constexpr float kFrame = 1.0f / 30.0f;

class RewardVideoTest : public ::testing::Test {
  protected:
    // Builds the scene for one test. The network settings and launch language are static, so they
    // are set before the components that use them are created. The settings text must be valid,
    // because the parsed result is dereferenced directly.
    void Start(const char* settings) {
        std::string error;
        AdsComponent::SetNetworkSettings(*Engine::Ads::NetworkSettings::Parse(settings, error));
        LocalizationComponent::SetLaunchLanguage(Language::English);
        Engine::RegisterUiComponents();
        QuorvelFramework::Runtime::RegisterServiceComponents();
        scene.MakeCurrent();
        scene.CreateObject("Loom")->AddComponent<QuorvelFramework::Runtime::Loom>();
        auto* localization =
            scene.CreateObject("Localization")->AddComponent<LocalizationComponent>();
        localization->SupportLanguages = {Language::ChineseSimplified, Language::English};
        Engine::SceneObject* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Engine::UiRect>();
        canvas->AddComponent<Engine::Ui::Canvas>();
        Engine::SceneObject* toastObject = scene.CreateObject("Toast", canvas);
        toastObject->AddComponent<Engine::UiRect>();
        toasts = toastObject->AddComponent<ToastComponent>();
        ads = scene.CreateObject("Ads")->AddComponent<AdsComponent>();
        scene.CreateObject("Game")->AddComponent<Game>();
        // Runs one frame, so the tests begin with a scene that has already been updated once.
        scene.Frame(kFrame);
    }
    // The settings and the launch language belong to the process, not to the scene, so they are
    // put back for the next test. The scene is cleared first, which removes the components while
    // their settings still stand.
    ~RewardVideoTest() override {
        scene.Clear();
        AdsComponent::SetNetworkSettings({});
        LocalizationComponent::SetLaunchLanguage(std::nullopt);
    }
    // Runs frames until the condition holds or ten seconds of real time pass, so a video that
    // never comes fails the test instead of hanging it. The condition is asked again at the end,
    // so it must be harmless to repeat.
    bool FrameUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            scene.Frame(kFrame);
        }
        return done();
    }

    Engine::Scene scene;
    // Both pointers are null until Start has run, and they point at components that live in the
    // scene.
    AdsComponent* ads = nullptr;
    ToastComponent* toasts = nullptr;
};

TEST_F(RewardVideoTest, AReadyVideoWatchedToTheEndPaysTheCallerOnce) {
    Start("latency=0,length=0.3,rewards=2,seed=5");
    // The hub handed the channel's ad configuration over before the ads started.
    ASSERT_TRUE(FrameUntil([&] { return ads->IsRewardVideoReady(); }));
    int grants = 0;
    EXPECT_TRUE(Skarden::OfferRewardVideo([&] { ++grants; }));
    ASSERT_NE(ads->Overlay(), nullptr);
    EXPECT_TRUE(ads->Overlay()->Playing());
    ASSERT_TRUE(FrameUntil([&] { return grants > 0; }));
    // One more second of scene time, over three times the 0.3 length of the video, gives a second
    // payment the chance to show up.
    for (int i = 0; i < 30; ++i) {
        scene.Frame(kFrame);
    }
    EXPECT_EQ(grants, 1);
    EXPECT_TRUE(toasts->ToastDataList().empty());
}

TEST_F(RewardVideoTest, AnEmptyInventoryTellsThePlayerInTheInterfaceLanguage) {
    // With fill=0 no video becomes ready, so the ten frames below cannot turn this into the
    // successful case.
    Start("latency=0,fill=0,seed=5");
    for (int i = 0; i < 10; ++i) {
        scene.Frame(kFrame);
    }
    int grants = 0;
    EXPECT_FALSE(Skarden::OfferRewardVideo([&] { ++grants; }));
    ASSERT_EQ(toasts->ToastDataList().size(), 1u);
    // English is expected because Start sets it as the launch language, although Chinese comes
    // first in SupportLanguages.
    EXPECT_EQ(toasts->ToastDataList()[0].Value, "The ad is not ready yet, please try later");
    EXPECT_FALSE(ads->Overlay()->Playing());
    EXPECT_EQ(grants, 0);
}

}  // namespace
