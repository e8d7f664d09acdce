#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.hpp"

namespace Engine {

// One playing slot of a backend, held by an audio source. 0 is never a voice.
using VoiceId = std::uint32_t;

enum class VoiceState { Stopped, Playing, Paused };

// Where a voice sounds, relative to the listener (x right, y up, z ahead, metres), and how it
// moves relative to it (metres per second, for the Doppler shift). Loudness falls off as
// minDistance / distance beyond minDistance and stops falling at maxDistance.
struct VoicePlacement {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
};

// What plays sound: a device with voices. The null backend keeps every voice's time without
// producing sound, so timing behaves the same in tests and headless runs as on a sound card.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;

    // "openal" or "null".
    virtual std::string_view Name() const = 0;

    // Voices.
    virtual VoiceId CreateVoice() = 0;
    virtual void DestroyVoice(VoiceId voice) = 0;
    // Set the clip (null: none); the voice stops.
    virtual void SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) = 0;

    // Playback. Start plays from an offset in clip seconds, from any state.
    virtual void Start(VoiceId voice, float offset) = 0;
    virtual void Pause(VoiceId voice) = 0;
    virtual void Resume(VoiceId voice) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual VoiceState State(VoiceId voice) const = 0;
    // The position in clip seconds while playing or paused; 0 when stopped.
    virtual float Offset(VoiceId voice) const = 0;
    virtual void SetOffset(VoiceId voice, float offset) = 0;

    // Settings.
    virtual void SetGain(VoiceId voice, float gain) = 0;
    // Playback speed factor (2 plays an octave up in half the time); 0 holds the voice still.
    virtual void SetPitch(VoiceId voice, float pitch) = 0;
    virtual void SetLooping(VoiceId voice, bool looping) = 0;
    virtual void SetPlacement(VoiceId voice, const VoicePlacement& placement) = 0;

    // Real seconds have passed since the last call (once per frame). Hardware backends keep their
    // own clock and ignore it.
    virtual void Advance(float seconds) = 0;
};

// A backend by name: "openal" (the default device, null when it cannot open), "null", or
// "auto" (OpenAL when a device opens, else null, with a warning saying so). An unknown name is
// an error line and gives the null backend.
std::unique_ptr<AudioBackend> CreateAudioBackend(std::string_view name);

}  // namespace Engine
