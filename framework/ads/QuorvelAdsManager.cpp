/*
 * Turns typed ad requests into static calls on the maker's Java class. The class is opened once,
 * in the constructor, and each request asks Available first, so m_JavaClass is only dereferenced
 * when it holds a class. What the calls return is ignored; the library's answers come back
 * separately, through QuorvelAdsReceiver.
 */
#include "framework/ads/QuorvelAdsManager.hpp"

#include <string>

#include "engine/core/Log.hpp"
#include "framework/core/EnumTraits.hpp"
#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

QuorvelAdsManager::QuorvelAdsManager()
    : m_JavaClass(Engine::Bridge::JavaClass::Open(JavaClassName)) {}

bool QuorvelAdsManager::Available(std::string_view call) const {
    if (!m_JavaClass) {
        Log::Error("The maker's ad library's Java class {0} is missing; {1} does nothing.",
                   JavaClassName, call);
    }
    return m_JavaClass.has_value();
}

void QuorvelAdsManager::Init(AdsPlatform platform, std::string_view appId) {
    if (Available(JavaClassStaticMethod_IniSdk)) {
        // The platform travels by name, Vivo as "Vivo", and a value without a name as "?".
        m_JavaClass->CallStatic(
            JavaClassStaticMethod_IniSdk,
            {std::string(EnumName(platform).value_or("?")), std::string(appId)});
    }
}

void QuorvelAdsManager::ShowSplashAd(std::string_view splashId, std::string_view title,
                                     std::string_view desc, Orientation orientation) {
    if (Available(JavaClassStaticMethod_ShowSplashAd)) {
        // The orientation crosses the bridge as its number, so Vertical arrives as 1; the enum's
        // values are therefore part of the call.
        m_JavaClass->CallStatic(JavaClassStaticMethod_ShowSplashAd,
                                {std::string(splashId), std::string(title), std::string(desc),
                                 static_cast<std::int64_t>(orientation)});
    }
}

void QuorvelAdsManager::ShowRewardAd(std::string_view cpPlaceId) {
    if (Available(JavaClassStaticMethod_ShowRewardAd)) {
        Engine::Log::Info("s_QuorvelAdsManager ShowRewardAd" + std::string(cpPlaceId));
        // The desktop library sends this id back as the first parameter of its reward reply.
        m_JavaClass->CallStatic(JavaClassStaticMethod_ShowRewardAd, {std::string(cpPlaceId)});
    }
}

void QuorvelAdsManager::ShowInterstitialAd(std::string_view cpPlaceId) {
    if (Available(JavaClassStaticMethod_ShowInterstitialAd)) {
        Engine::Log::Info("s_QuorvelAdsManager ShowInterstitialAd" + std::string(cpPlaceId));
        m_JavaClass->CallStatic(JavaClassStaticMethod_ShowInterstitialAd, {std::string(cpPlaceId)});
    }
}

}  // namespace QuorvelFramework::Runtime
