/*
 * Enters both audio component classes in the global type registry under the names that content
 * uses for them.
 */
#include "engine/audio/AudioComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "engine/audio/AudioListener.hpp"
#include "engine/audio/AudioSource.hpp"

namespace Engine {

void RegisterAudioComponents() {
    ComponentTypes::Global().Register<AudioSource>("AudioSource");
    ComponentTypes::Global().Register<AudioListener>("AudioListener");
}

}  // namespace Engine
