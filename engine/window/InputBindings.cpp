/*
 * Reads the tap key from a JSON file, starting from the defaults and replacing them only once a
 * key name has been recognised.
 */
#include "engine/window/InputBindings.hpp"

#include <SDL2/SDL.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"
#include "engine/platform/Files.hpp"

namespace Engine {

// The header writes the scancode as a plain number and so needs no SDL; this stops the build if
// the two ever differ.
static_assert(SDL_SCANCODE_SPACE == 44, "InputBindings' default must be the space bar");

InputBindings InputBindings::Load(const std::filesystem::path& file) {
    InputBindings bindings;
    // With an error code the check doesn't throw; a failed check counts as no file.
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        return bindings;
    }
    std::string readError;
    auto text = Files::ReadAll(file, &readError);
    if (!text) {
        Log::Error("cannot read the input settings " + file.string() + ": " + readError +
                   "; the tap key stays Space");
        return bindings;
    }
    // The false turns exceptions off, so malformed text comes back as a discarded value.
    nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Log::Error("the input settings " + file.string() +
                   " are not a JSON object like {\"tapKey\": \"Space\"}; the tap key stays Space");
        return bindings;
    }
    if (auto key = json.find("tapKey"); key != json.end()) {
        const SDL_Scancode scancode = key->is_string()
                                          ? SDL_GetScancodeFromName(key->get<std::string>().c_str())
                                          : SDL_SCANCODE_UNKNOWN;
        if (scancode == SDL_SCANCODE_UNKNOWN) {
            Log::Error("the input settings " + file.string() + " name an unknown tapKey " +
                       key->dump() + "; the tap key stays Space");
        } else {
            // Name and scancode change together, so they always describe the same key.
            bindings.tapKey = key->get<std::string>();
            bindings.tapScancode = scancode;
        }
    }
    return bindings;
}

}  // namespace Engine
