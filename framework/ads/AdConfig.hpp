#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/FieldCodec.hpp"
#include "framework/ads/AdsPlatform.hpp"

namespace QuorvelFramework::Runtime {

// A channel's ad configuration (content/Config/Ad/<name>.json). The ids and the key are
// configuration values: they are handed to the ad network and never logged.
struct AdConfig {
    Runtime::AdsPlatform AdsPlatform = Runtime::AdsPlatform::Upsdk;
    std::string AppId;
    // The mediation service's app key: 32 lowercase hexadecimal digits.
    std::string AppKey;
    std::string RewardVideoId;
    // The full-screen placement that serves as the rewarded video on Vivo.
    std::string InterstitialId;
    bool ShowSplash = false;
    std::string SplashId;
    std::string SplashDescription;

    static const Engine::FieldList<AdConfig>& Fields();

    // Read a configuration resource; a missing one is the error "没找到广告配置", a field of the
    // wrong kind or an unknown platform is an error naming the file and keeps the default.
    static std::optional<AdConfig> Load(std::string_view resourcePath);
};

}  // namespace QuorvelFramework::Runtime
