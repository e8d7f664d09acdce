#pragma once

#include <filesystem>
#include <string>

namespace Engine {

// Which physical key is the tap button, kept in the data folder as a tiny JSON file:
//   {"tapKey": "Space"}
// with SDL's key names ("Space", "Return", "Up", "X", "Left Shift", ...).
struct InputBindings {
    static constexpr const char* kFileName = "Input.json";

    std::string tapKey = "Space";
    // SDL's scancode of tapKey.
    int tapScancode = 44;

    // The bindings in a file. No file gives the defaults; an unreadable, malformed or unknown
    // setting gives the defaults for it after an error line naming the file and the problem.
    static InputBindings Load(const std::filesystem::path& file);
};

}  // namespace Engine
