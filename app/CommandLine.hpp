#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Skarden {

// What the player or a script asked for on the command line.
struct CommandLine {
    bool headless = false;
    bool help = false;
    bool realTime = false;
    std::string scene = "Scenes/Demo";
    // Frames to run; 0 runs until the game quits.
    uint64_t frames = 0;
    int frameRate = 30;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> contentDir;
};

// Parse the arguments (without the program name); on a usage error returns nothing and sets
// `error` to a one-line reason.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments,
                                            std::string& error);

const char* UsageText();

}  // namespace Skarden
