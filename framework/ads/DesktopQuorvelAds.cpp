/*
 * Implements on a desktop the Java class that QuorvelAdsManager calls, with one lambda for each
 * static method. The init call seeds the random numbers and marks the library as started; a show
 * call before that is answered with an error. Each show draws its outcome from the current network
 * settings, plays on the library's own overlay and answers with a JSON message to
 * QuorvelAdsReceiver. The init and show lambdas own one Library together, so its state lasts from
 * call to call.
 */
#include "framework/ads/DesktopQuorvelAds.hpp"

#include <memory>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/ads/RewardVideoOverlay.hpp"
#include "engine/bridge/JavaBridge.hpp"
#include "engine/bridge/MessageDelivery.hpp"
#include "engine/core/Log.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/ads/AdsComponent.hpp"
#include "framework/ads/QuorvelAdsManager.hpp"
#include "framework/ads/QuorvelAdsReceiver.hpp"

namespace QuorvelFramework::Runtime {

namespace {

using Engine::Bridge::Arguments;
using Engine::Bridge::Value;

// State kept between bridge calls. The overlay is a handle: when its object is gone, Get() gives
// null and Screen() makes a new one in the current scene, or returns null if there is no scene.
struct Library {
    bool started = false;
    std::mt19937 random;
    Engine::Ref<Engine::Ads::RewardVideoOverlay> overlay;

    // Callers compare the draw with a rate by `<`: a rate of 0 never hits, and 0.25 hits about one
    // time in four.
    float Draw() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); }
    // The library's screen in the current scene, made when first needed there.
    Engine::Ads::RewardVideoOverlay* Screen() {
        Engine::Scene* scene = Engine::Scene::Current();
        if (overlay.Get() == nullptr && scene != nullptr) {
            overlay = Engine::Ads::RewardVideoOverlay::Create(*scene);
        }
        return overlay.Get();
    }
};

// A refused request, for example, sends {"methodName": "RewardVideoError", "paramList": ["no
// fill"]}. The receiver passes on only the first parameter.
void Reply(std::string_view methodName, std::string_view parameter) {
    const nlohmann::json message = {{"methodName", methodName},
                                    {"paramList", nlohmann::json::array({parameter})}};
    Engine::Bridge::SendMessage(QuorvelAdsReceiver::kObjectName, QuorvelAdsReceiver::kMethodName,
                                message.dump());
}

// A missing first argument, or one that is not a text, gives an empty string.
std::string FirstText(const Arguments& arguments) {
    const auto* text = arguments.empty() ? nullptr : std::get_if<std::string>(&arguments[0]);
    return text != nullptr ? *text : std::string();
}

// A reward ad, or the full-screen ad that pays as one on Vivo.
void Show(Library& library, const std::string& placeId, bool fullScreen) {
    if (!library.started) {
        Reply("RewardVideoError", "the ad library is not started");
        return;
    }
    const Engine::Ads::NetworkSettings& settings = AdsComponent::NetworkSettingsInUse();
    // Both numbers are drawn before either is judged, and a failure outranks a missing fill. With
    // fail 0.1 and fill 0.8, a first draw of 0.05 is a network error, while draws of 0.5 and 0.9
    // are "no fill".
    const bool failed = library.Draw() < settings.fail;
    const bool filled = library.Draw() < settings.fill;
    if (failed || !filled) {
        Reply("RewardVideoError", failed ? "network error" : "no fill");
        return;
    }
    Engine::Ads::RewardVideoOverlay* overlay = library.Screen();
    // An early close comes halfway, at 15 for a length of 30; -1 is passed when none is drawn.
    const float leaveAfter = library.Draw() < settings.close ? settings.length * 0.5f : -1.0f;
    // Copied, so that settings changed during the video do not alter its replies.
    const int rewards = settings.rewards;
    const bool playing =
        overlay != nullptr &&
        overlay->Play(settings.length, leaveAfter, [placeId, fullScreen, rewards](bool watched) {
            if (!watched) {
                Reply("RewardVideoFailed", "closed before the reward");
                return;
            }
            // With a count of 2 the same reply goes out twice, and the component's handler pays
            // for the first alone; with 0 a watched video sends no reply.
            for (int i = 0; i < rewards; ++i) {
                Reply(fullScreen ? "InterstitialShow" : "RewardVerifyComplete", placeId);
            }
        });
    if (!playing) {
        Reply("RewardVideoError",
              overlay == nullptr ? "no screen to play on" : "a video is already playing");
    }
}

}  // namespace

void RegisterDesktopQuorvelAds() {
    auto library = std::make_shared<Library>();
    Engine::Bridge::ClassImplementation manager;
    manager.staticMethods.emplace(
        std::string(QuorvelAdsManager::JavaClassStaticMethod_IniSdk),
        [library](const Arguments& arguments) {
            const std::uint32_t seed = AdsComponent::NetworkSettingsInUse().seed;
            // A seed other than 0 repeats the same draws after every init; 0 takes a fresh seed
            // from the random device.
            library->random.seed(seed != 0 ? seed : std::random_device()());
            library->started = true;
            // Makes the overlay early if a scene exists; otherwise the first show tries again.
            library->Screen();
            // The second argument, the app id, stays out of the log.
            Engine::Log::Info("The maker's ad library is started for " + FirstText(arguments) +
                              " (its videos are simulated on a desktop).");
            return Value{};
        });
    manager.staticMethods.emplace(
        std::string(QuorvelAdsManager::JavaClassStaticMethod_ShowSplashAd), [](const Arguments&) {
            Engine::Log::Info("A desktop shows no splash ad.");
            return Value{};
        });
    manager.staticMethods.emplace(
        std::string(QuorvelAdsManager::JavaClassStaticMethod_ShowRewardAd),
        [library](const Arguments& arguments) {
            Show(*library, FirstText(arguments), false);
            return Value{};
        });
    manager.staticMethods.emplace(
        std::string(QuorvelAdsManager::JavaClassStaticMethod_ShowInterstitialAd),
        [library](const Arguments& arguments) {
            Show(*library, FirstText(arguments), true);
            return Value{};
        });
    Engine::Bridge::JavaRegistry::Register(std::string(QuorvelAdsManager::JavaClassName),
                                           std::move(manager));
}

}  // namespace QuorvelFramework::Runtime
