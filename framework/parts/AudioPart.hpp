#pragma once

#include <string_view>

#include "framework/parts/StandIn.hpp"

namespace QuorvelFramework::Runtime {

// What the game asks of the audio service: its sounds, its music and the stored volumes.
class AudioPart {
  public:
    virtual ~AudioPart() = default;
    virtual void PlaySound(std::string_view sound, float fadeInSeconds = 0.0f) = 0;
    virtual void StopSound(std::string_view sound, float fadeOutSeconds) = 0;
    virtual void PlayMusic(std::string_view music) = 0;
    // The music volume, and the volume shared by sounds and interface sounds.
    virtual void ApplyVolumes(float musicVolume, float soundVolume) = 0;
};

class AudioStandIn final : public AudioPart, public StandIn {
  public:
    AudioStandIn() : StandIn("Audio") {}
    void PlaySound(std::string_view, float) override { Tell("PlaySound"); }
    void StopSound(std::string_view, float) override { Tell("StopSound"); }
    void PlayMusic(std::string_view) override { Tell("PlayMusic"); }
    void ApplyVolumes(float, float) override { Tell("ApplyVolumes"); }
};

}  // namespace QuorvelFramework::Runtime
