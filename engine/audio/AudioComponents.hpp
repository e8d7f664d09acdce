#pragma once

namespace Engine {

// Make the audio components nameable by content ("AudioSource", "AudioListener"). Call once at
// start-up.
void RegisterAudioComponents();

}  // namespace Engine
