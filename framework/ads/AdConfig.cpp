/*
 * Reads the ad settings from a JSON resource into an AdConfig. Load walks the file's keys and sets
 * each through the table from Fields, which ties JSON names to members, then checks the platform.
 * A missing file or a root that is not an object gives no configuration, while a bad field is only
 * logged.
 */
#include "framework/ads/AdConfig.hpp"

#include "engine/assets/Assets.hpp"
#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

// Built on the first call and shared afterwards. The strings are the keys expected in the JSON, so
// renaming one stops existing files from setting that member.
const Engine::FieldList<AdConfig>& AdConfig::Fields() {
    static const auto fields = Engine::FieldList<AdConfig>()
                                   .Field("AdsPlatform", &AdConfig::AdsPlatform)
                                   .Field("AppId", &AdConfig::AppId)
                                   .Field("AppKey", &AdConfig::AppKey)
                                   .Field("RewardVideoId", &AdConfig::RewardVideoId)
                                   .Field("InterstitialId", &AdConfig::InterstitialId)
                                   .Field("ShowSplash", &AdConfig::ShowSplash)
                                   .Field("SplashId", &AdConfig::SplashId)
                                   .Field("SplashDescription", &AdConfig::SplashDescription);
    return fields;
}

// Existence is checked first, so LoadJson is not called for a missing resource; that case and a
// non-object root end in the same error.
std::optional<AdConfig> AdConfig::Load(std::string_view resourcePath) {
    std::optional<nlohmann::json> json = Engine::Assets::Exists(resourcePath)
                                             ? Engine::Assets::LoadJson(resourcePath)
                                             : std::nullopt;
    if (!json || !json->is_object()) {
        Log::Error("没找到广告配置");
        return std::nullopt;
    }
    // Starts from the defaults, so keys absent from the file keep theirs.
    AdConfig config;
    const Engine::FieldContext context;
    for (auto it = json->begin(); it != json->end(); ++it) {
        std::string error;
        if (!Fields().ReadField(config, it.key(), it.value(), context, error)) {
            Log::Error("The ad configuration '{0}': {1}; its default is kept.", resourcePath,
                       error);
        }
    }
    // A value that EnumIndex does not know is replaced after it has been logged, so callers do not
    // receive it.
    if (!EnumIndex(config.AdsPlatform)) {
        Log::Error(
            "The ad configuration '{0}': AdsPlatform {1} is no known platform; ads stay off.",
            resourcePath, static_cast<int32_t>(config.AdsPlatform));
        config.AdsPlatform = Runtime::AdsPlatform::Upsdk;
    }
    Log::Debug("Ad configuration {0}", resourcePath);
    return config;
}

}  // namespace QuorvelFramework::Runtime
