#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/FieldCodec.hpp"
#include "game/MarketPlatform.hpp"

namespace Skarden {

// What a build is: its version, its channel, whether it is a test build and whether the log is
// on. Read once from the resource "Config/BuildConfiguration" and read-only afterwards.
struct BuildConfiguration {
    static constexpr std::string_view kResourcePath = "Config/BuildConfiguration";

    int32_t MainVer = 0;
    int32_t SubVer = 0;
    int32_t BuildVer = 0;
    // The channel the build is made for (an iOS build is always IOS, whatever this says).
    ::Skarden::MarketPlatform MarketPlatform = ::Skarden::MarketPlatform::None;
    // Read by the debug component: test builds show the debug overlay.
    bool BuildForTest = false;
    bool ShowLog = true;
    // The application ids the store channels know the game by. They are configuration, not
    // code, and are never logged.
    std::string MiAppId;
    std::string OppoAppId;
    std::string VivoAppId;

    static const Engine::FieldList<BuildConfiguration>& Fields();

    // The configuration of this run, loaded on first use and cached.
    static const BuildConfiguration& Instance();
    // The channel this run is made for instead of the configured one (the program's
    // --channel); before the first Instance().
    static void SetLaunchChannel(::Skarden::MarketPlatform channel) { s_LaunchChannel = channel; }
    // Read a configuration resource. A missing or malformed file, or a field of the wrong
    // kind, is an error naming the file (and the field); what cannot be read keeps its
    // default, so a broken file means log on and no channel.
    static BuildConfiguration Load(std::string_view resourcePath = kResourcePath);

    // "{0}.{1}.{2}" of the three version numbers, as the game shows and sends it.
    std::string VersionCode() const;
    // The application id of a store channel (Mi, Oppo, Vivo); empty for the others.
    const std::string& ChannelAppId(::Skarden::MarketPlatform channel) const;

  private:
    static inline std::optional<::Skarden::MarketPlatform> s_LaunchChannel;
};

}  // namespace Skarden
