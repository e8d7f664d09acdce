/*
 * Forwards the game's ad calls to one manager held in a static pointer, which exists from the
 * first Init until Shutdown. Before Init, and again after Shutdown, the show calls return without
 * doing anything.
 */
#include "framework/ads/QuorvelAdsSDK.hpp"

#include "framework/ads/QuorvelAdsCallback.hpp"
#include "framework/ads/QuorvelAdsReceiver.hpp"

namespace QuorvelFramework::Runtime {

void QuorvelAdsSDK::Init(AdsPlatform platform, std::string_view appId) {
    QuorvelAdsReceiver::GetInstance();
    // A second Init keeps the manager that is there and only runs its Init again.
    if (s_QuorvelAdsManager == nullptr) {
        s_QuorvelAdsManager = std::make_unique<QuorvelAdsManager>();
    }
    s_QuorvelAdsManager->Init(platform, appId);
}

void QuorvelAdsSDK::ShowSplashAd(std::string_view splashId, std::string_view title,
                                 std::string_view desc, Orientation orientation) {
    if (s_QuorvelAdsManager != nullptr) {
        s_QuorvelAdsManager->ShowSplashAd(splashId, title, desc, orientation);
    }
}

void QuorvelAdsSDK::ShowRewardAd(std::string_view cpCustomId) {
    if (s_QuorvelAdsManager != nullptr) {
        s_QuorvelAdsManager->ShowRewardAd(cpCustomId);
    }
}

void QuorvelAdsSDK::ShowInterstitialAd(std::string_view cpCustomId) {
    if (s_QuorvelAdsManager != nullptr) {
        s_QuorvelAdsManager->ShowInterstitialAd(cpCustomId);
    }
}

bool QuorvelAdsSDK::Started() {
    return s_QuorvelAdsManager != nullptr && s_QuorvelAdsManager->HasJavaClass();
}

void QuorvelAdsSDK::Shutdown() {
    // With the pointer null again, Started answers false and a later Init makes a fresh manager.
    s_QuorvelAdsManager.reset();
    QuorvelAdsCallback::ClearAll();
}

}  // namespace QuorvelFramework::Runtime
