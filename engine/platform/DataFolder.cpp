/*
 * Picks the data folder and remembers it for the process. Resolve only works out a path; Use
 * creates and records one; Current falls back on both when nothing was recorded.
 */
#include "engine/platform/DataFolder.hpp"

#include <cstdlib>

#include "engine/core/Log.hpp"

namespace Engine::DataFolder {

namespace {

std::optional<std::filesystem::path> Environment(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so the next choice is tried.
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

struct State {
    std::filesystem::path folder;
    bool chosen = false;
};

State& Chosen() {
    static State state;
    return state;
}

}  // namespace

std::filesystem::path Resolve(const std::optional<std::filesystem::path>& flag) {
    if (flag) {
        return *flag;
    }
    if (auto folder = Environment("SKARDEN_DATA_DIR")) {
        return *folder;
    }
    if (auto xdg = Environment("XDG_DATA_HOME")) {
        return *xdg / "skarden";
    }
    if (auto home = Environment("HOME")) {
        return *home / ".local" / "share" / "skarden";
    }
    // With no home folder either, the data goes under the working directory.
    return std::filesystem::current_path() / "skarden-data";
}

void Use(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        // The folder is recorded even so, and Current may return a path that does not exist.
        Log::Error("Cannot create the data folder " + folder.string() + ": " + error.message());
    }
    Chosen().folder = folder;
    Chosen().chosen = true;
}

const std::filesystem::path& Current() {
    State& state = Chosen();
    if (!state.chosen) {
        Use(Resolve());
    }
    return state.folder;
}

}  // namespace Engine::DataFolder
