/*
 * Obtains the AES key for encrypted saves as text and reports a problem as an error string instead
 * of throwing. Resolve takes the environment variable first, then the content resource; both ways,
 * like a file named by the caller, end in FromText, which trims and checks the key.
 */
#include "framework/storage/SaveKey.hpp"

#include <cstdlib>

#include "engine/assets/Assets.hpp"
#include "engine/platform/Files.hpp"

namespace QuorvelFramework::Runtime {

std::string SaveKey::Check(std::string_view key) {
    // The size counts bytes, not characters, so a key with accented letters reaches 16 with fewer
    // than 16 characters.
    if (key.size() != 16 && key.size() != 24 && key.size() != 32) {
        return "the save key must be 16, 24 or 32 bytes of UTF-8 text, not " +
               std::to_string(key.size());
    }
    return {};
}

SaveKey::Found SaveKey::FromText(std::string text, std::string source) {
    // One "\n" or "\r\n" goes: 18 bytes ending in "\r\n" become a 16-byte key. A lone "\r" stays
    // and counts.
    if (text.ends_with('\n')) {
        text.pop_back();
        if (text.ends_with('\r')) {
            text.pop_back();
        }
    }
    Found found{std::move(text), std::move(source), {}};
    if (std::string problem = Check(found.Key); !problem.empty()) {
        found.Error = found.Source + ": " + problem;
        found.Key.clear();
    }
    return found;
}

SaveKey::Found SaveKey::Resolve() {
    const char* fromEnvironment = std::getenv(std::string(EnvironmentVariable).c_str());
    // A variable set to nothing counts as not set.
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return FromText(fromEnvironment, std::string(EnvironmentVariable));
    }
    auto file = Engine::Assets::Resolve(Resource);
    if (!file) {
        return {{},
                std::string(Resource),
                "no save key: " + std::string(EnvironmentVariable) + " is not set and " +
                    (Engine::Assets::ContentRoot() / Resource).string() + " does not exist"};
    }
    return FromFile(*file);
}

SaveKey::Found SaveKey::FromFile(const std::filesystem::path& file) {
    std::string error;
    auto text = Engine::Files::ReadAll(file, &error);
    if (!text) {
        return {{}, file.string(), "cannot read the save key: " + error};
    }
    return FromText(std::move(*text), file.string());
}

}  // namespace QuorvelFramework::Runtime
