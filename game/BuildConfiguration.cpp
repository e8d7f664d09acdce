/*
 * Loads the build's version, channel, switches and store ids from JSON and hands them out as one
 * cached object. Instance calls Load once, then lets the launch channel replace the configured
 * one. Load starts from the member defaults and overwrites them field by field through the table
 * in Fields, so a fault costs no more than the field it is in.
 */
#include "game/BuildConfiguration.hpp"

#include <optional>

#include "engine/assets/Assets.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/UtilityText.hpp"

namespace Skarden {

using QuorvelFramework::Log;

// Ties each JSON key to its member. The strings are the file's format: renaming one here means
// renaming it in the configuration files too. The table is built on the first call and shared
// afterwards.
const Engine::FieldList<BuildConfiguration>& BuildConfiguration::Fields() {
    static const auto fields = Engine::FieldList<BuildConfiguration>()
                                   .Field("MainVer", &BuildConfiguration::MainVer)
                                   .Field("SubVer", &BuildConfiguration::SubVer)
                                   .Field("BuildVer", &BuildConfiguration::BuildVer)
                                   .Field("MarketPlatform", &BuildConfiguration::MarketPlatform)
                                   .Field("BuildForTest", &BuildConfiguration::BuildForTest)
                                   .Field("ShowLog", &BuildConfiguration::ShowLog)
                                   .Field("MiAppId", &BuildConfiguration::MiAppId)
                                   .Field("OppoAppId", &BuildConfiguration::OppoAppId)
                                   .Field("VivoAppId", &BuildConfiguration::VivoAppId);
    return fields;
}

const BuildConfiguration& BuildConfiguration::Instance() {
    static std::optional<BuildConfiguration> s_Instance;
    if (!s_Instance) {
        s_Instance = Load();
        // Applied just once, while the cache is being filled; a launch channel set later does not
        // reach the cached object.
        if (s_LaunchChannel) {
            s_Instance->MarketPlatform = *s_LaunchChannel;
        }
    }
    return *s_Instance;
}

BuildConfiguration BuildConfiguration::Load(std::string_view resourcePath) {
    BuildConfiguration configuration;
    // The content loader has already named the file and the fault for a missing or unparsable
    // file; this line says what the game does about it.
    auto json = Engine::Assets::LoadJson(resourcePath);
    if (!json) {
        Log::Error(
            "The build configuration '{0}' cannot be read; the defaults apply (log on, "
            "no channel).",
            resourcePath);
        return configuration;
    }
    if (!json->is_object()) {
        Log::Error(
            "The build configuration '{0}' is not a JSON object; the defaults apply (log "
            "on, no channel).",
            resourcePath);
        return configuration;
    }
    const Engine::FieldContext context;
    // Walks the keys the file contains, so a field left out keeps its default without a message. A
    // field that fails is logged and the loop goes on to the next.
    for (auto it = json->begin(); it != json->end(); ++it) {
        std::string error;
        if (!Fields().ReadField(configuration, it.key(), it.value(), context, error)) {
            Log::Error("The build configuration '{0}': {1}; its default is kept.", resourcePath,
                       error);
        }
    }
    // A number can be read into the enum without matching an enumerator, so the value is checked
    // before code switches on it. It is logged as a number because it has no name.
    if (!QuorvelFramework::Runtime::EnumIndex(configuration.MarketPlatform)) {
        Log::Error(
            "The build configuration '{0}': MarketPlatform {1} is no known channel; None "
            "is used.",
            resourcePath, static_cast<int32_t>(configuration.MarketPlatform));
        configuration.MarketPlatform = ::Skarden::MarketPlatform::None;
    }
    return configuration;
}

std::string BuildConfiguration::VersionCode() const {
    // Versions 1, 4 and 27 give "1.4.27"; the numbers are not padded.
    return QuorvelFramework::Runtime::Utility::Text::Format("{0}.{1}.{2}", MainVer, SubVer,
                                                            BuildVer);
}

const std::string& BuildConfiguration::ChannelAppId(::Skarden::MarketPlatform channel) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    switch (channel) {
        case ::Skarden::MarketPlatform::Mi:
            return MiAppId;
        case ::Skarden::MarketPlatform::Oppo:
            return OppoAppId;
        case ::Skarden::MarketPlatform::Vivo:
            return VivoAppId;
        default:
            return none;
    }
}

}  // namespace Skarden
