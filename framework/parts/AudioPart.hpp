#pragma once

#include <functional>

#include "framework/services/AudioEnum.hpp"
#include "framework/services/SoundModuleType.hpp"

namespace QuorvelFramework::Runtime {

class SoundAgentHelper;

// What the game asks of the audio service (AudioComponent): sounds by name on a channel, and
// the channels' volumes.
class AudioPart {
  public:
    virtual ~AudioPart() = default;
    // The voice used, or null (None, or a channel without voices); keep it to stop it later.
    virtual SoundAgentHelper* PlaySound(SoundModuleType soundGroupName, AudioEnum audioEnum,
                                        float fadeInSeconds = 0.0f) = 0;
    virtual void PlayUISound(AudioEnum audioEnum, float fadeInSeconds = 0.0f) = 0;
    // A channel's volume, 0 to 1.
    virtual float Volume(SoundModuleType type) = 0;
    virtual void SetVolume(SoundModuleType soundGroupName, float volume) = 0;
    // Told the volume whenever it is set for the channel.
    virtual void SetOnVolumeChanged(SoundModuleType type, std::function<void(float)> callback) = 0;
};

}  // namespace QuorvelFramework::Runtime
