#pragma once

#include <memory>
#include <string_view>

#include "framework/ads/AdsPlatform.hpp"
#include "framework/ads/QuorvelAdsManager.hpp"

namespace QuorvelFramework::Runtime {

// The game's entry to the maker's ad library: Init makes sure the receiver of its replies is
// in the scene, makes the manager and starts the library; the shows do nothing before Init.
// Main thread.
class QuorvelAdsSDK {
  public:
    static void Init(AdsPlatform platform, std::string_view appId);
    static void ShowSplashAd(std::string_view splashId, std::string_view title,
                             std::string_view desc, Orientation orientation);
    static void ShowRewardAd(std::string_view cpCustomId);
    static void ShowInterstitialAd(std::string_view cpCustomId);

    // Whether Init ran and found the library's class.
    static bool Started();
    // Forgets the manager and every registered callback (the ads' owner going away).
    static void Shutdown();

  private:
    static inline std::unique_ptr<QuorvelAdsManager> s_QuorvelAdsManager;
};

}  // namespace QuorvelFramework::Runtime
