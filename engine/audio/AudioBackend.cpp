/*
 * Turns a backend name into an object. OpenAL is tried for both "openal" and "auto", and the name
 * decides what a failure to open leads to.
 */
#include "engine/audio/AudioBackend.hpp"

#include <string>

#include "engine/audio/null/NullAudioBackend.hpp"
#include "engine/audio/openal/OpenAlAudioBackend.hpp"
#include "engine/core/Log.hpp"

namespace Engine {

std::unique_ptr<AudioBackend> CreateAudioBackend(std::string_view name) {
    if (name == "null") {
        return std::make_unique<NullAudioBackend>();
    }
    if (name == "openal" || name == "auto") {
        std::string error;
        if (auto backend = OpenAlAudioBackend::Open(error)) {
            return backend;
        }
        // An explicit "openal" gives null so that the caller can tell it failed; "auto" goes on to
        // the silent fallback.
        if (name == "openal") {
            Log::Error("Audio: " + error);
            return nullptr;
        }
        Log::Warning("Audio: " + error + "; sound is off (null backend)");
        return std::make_unique<NullAudioBackend>();
    }
    Log::Error("Audio: unknown backend '" + std::string(name) +
               "' (expected openal, null or auto); using the null backend");
    return std::make_unique<NullAudioBackend>();
}

}  // namespace Engine
