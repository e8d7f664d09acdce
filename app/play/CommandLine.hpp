#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/SimulatedAdNetwork.hpp"
#include "framework/services/Language.hpp"
#include "game/MarketPlatform.hpp"

namespace Skarden {

inline constexpr std::string_view kMainScene = "Scenes/Main";
inline constexpr uint64_t kMainSceneFrames = 90;

// What the player or a script asked for on the command line.
struct CommandLine {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool realTime = false;
    // Report the frame rate once a second (log line and debug text) and when the first frame
    // was on screen.
    bool fps = false;
    // Leave the interface undrawn (it still works), to measure what drawing it costs.
    bool noUi = false;
    // The debug overlay and the log console (F1) in a build that is not a test build.
    bool debugOverlay = false;
    // The window's picture: "auto" (cheap on a software rasteriser, else as the settings
    // say), "full" or "cheap".
    std::string quality = "auto";
    std::string scene = std::string(kMainScene);
    // Frames to run; 0 runs until the game quits. When not given, the main scene stops after
    // kMainSceneFrames (its start sequence, then a few seconds of idling) and any other scene
    // runs until the game quits.
    std::optional<uint64_t> frames;
    // Frames per second; when not given, the scene's settings decide (30 by default).
    std::optional<int> frameRate;
    std::optional<std::filesystem::path> dataDir;
    // Rounds for the built-in player to play; and how it taps ("perfect", "great", "good",
    // "late", "early" or "random"), how long it holds after the jump (none: until the fuel is
    // gone) and the seed of the game's and the player's random numbers.
    std::optional<int> autoplay;
    std::string taps = "random";
    std::optional<float> holdSeconds;
    std::optional<uint32_t> seed;
    // What the built-in player buys in the lobby: "n2o", "propeller", "offline", "cheapest"
    // or "none".
    std::string buy = "cheapest";
    std::optional<std::filesystem::path> contentDir;
    // The interface language asked for (else the system's, as the game chooses it).
    std::optional<QuorvelFramework::Runtime::Language> language;
    // Render the frames in a hidden window (a virtual display will do) and write the last one
    // to this PNG file.
    std::optional<std::filesystem::path> screenshot;
    // The screen the screenshot shows, by name (ScreenStateNames); empty: as the scene starts.
    std::string state;
    // Pixels at the top of the screen the interface keeps free, as under a phone's notch.
    float safeArea = 0.0f;
    // How the simulated ad network behaves ("fill=0.8,latency=1.5,fail=0.1", or a file
    // holding that text).
    std::optional<Engine::Ads::NetworkSettings> ads;
    // The distribution channel to run as, instead of the build configuration's.
    std::optional<MarketPlatform> channel;
    // Play this replay file headless and print the round's line; with `check`, fail when its
    // distance differs from the file's.
    std::optional<std::filesystem::path> replay;
    bool check = false;
};

// Parse the arguments (without the program name); on a usage error returns nothing and sets
// `error` to a one-line reason.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments,
                                            std::string& error);

const char* UsageText();

}  // namespace Skarden
