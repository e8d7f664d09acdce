#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/bridge/JavaBridge.hpp"
#include "framework/ads/AdsPlatform.hpp"

namespace QuorvelFramework::Runtime {

// The splash ad's orientation.
enum class Orientation : int32_t {
    Vertical = 1,
    Horizontal = 2,
};

// Calls into the maker's ad library on the phone makers' stores, by its Java class and static
// methods. Without the class each call is an error line and nothing else. Main thread.
class QuorvelAdsManager {
  public:
    static constexpr std::string_view JavaClassName = "com.quorvel.ads.Manager";
    static constexpr std::string_view JavaClassStaticMethod_IniSdk = "init";
    static constexpr std::string_view JavaClassStaticMethod_ShowSplashAd = "showSplashAd";
    static constexpr std::string_view JavaClassStaticMethod_ShowRewardAd = "showRewardAd";
    static constexpr std::string_view JavaClassStaticMethod_ShowInterstitialAd =
        "showInterstitialAd";

    // Opens the library's class.
    QuorvelAdsManager();

    bool HasJavaClass() const { return m_JavaClass.has_value(); }
    // `appId` is configuration and stays out of the log.
    void Init(AdsPlatform platform, std::string_view appId);
    void ShowSplashAd(std::string_view splashId, std::string_view title, std::string_view desc,
                      Orientation orientation);
    // Placement ids are logged with the request: they name a slot, they open nothing.
    void ShowRewardAd(std::string_view cpPlaceId);
    void ShowInterstitialAd(std::string_view cpPlaceId);

  private:
    bool Available(std::string_view call) const;

    std::optional<Engine::Bridge::JavaClass> m_JavaClass;
};

}  // namespace QuorvelFramework::Runtime
