#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/scene/Object.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/parts/AudioPart.hpp"
#include "framework/services/AudioEnum.hpp"
#include "framework/services/SoundAgentHelper.hpp"
#include "framework/services/SoundGroupHelper.hpp"
#include "framework/services/SoundModuleType.hpp"

namespace QuorvelFramework::Runtime {

// The game's music, sounds and interface sounds. Music has one looping voice, a child object
// "BackgroundMusicAgent" made on first need; the other channels play on the voice pools
// configured in SoundGroups (the first group of a channel serves it). Every clip is loaded when
// the component is created and kept, so no sound reads its file in play; a missing one is one
// error naming it and a silent clip in its place. Volumes run
// from 0 to 1; anything else (or not a number) is clamped, with a warning. Main thread only.
class AudioComponent : public QuorvelFrameworkComponent, public AudioPart {
  public:
    using VolumeCallback = std::function<void(float)>;

    static const Engine::FieldList<AudioComponent>& Fields();

    // The channel's volume: the music voice's own, or the first group's of the channel (0
    // when the channel has no group).
    float Volume(SoundModuleType type) override;
    float operator[](SoundModuleType type) { return Volume(type); }

    // Play a sound on a channel, fading in over the given seconds; the voice used, or null for
    // None or a channel without a group. A music request replaces the clip and restarts.
    SoundAgentHelper* PlaySound(SoundModuleType soundGroupName, AudioEnum audioEnum,
                                float fadeInSeconds = 0.0f) override;
    void PlayUISound(AudioEnum audioEnum, float fadeInSeconds = 0.0f) override;
    const std::shared_ptr<const Engine::AudioClip>& GetAudioClip(AudioEnum audioEnum);

    // Music changes at once; the other channels apply the volume to the sounds started from
    // now on. Then the channel's listeners hear the volume, in the order they were added.
    void SetVolume(SoundModuleType soundGroupName, float volume) override;
    void SetOnVolumeChanged(SoundModuleType type, VolumeCallback callback) override;

    // Clip cache by AudioEnum name.
    std::map<std::string, std::shared_ptr<const Engine::AudioClip>, std::less<>> AudioClips;
    std::vector<Engine::Ref<SoundGroupHelper>> SoundGroups;

  protected:
    void OnCreate() override;

  private:
    SoundAgentHelper* BackgroundMusic();
    SoundGroupHelper* FirstGroup(SoundModuleType type) const;

    Engine::Ref<SoundAgentHelper> m_BackgroundMusicAgentHelper;
    std::map<SoundModuleType, std::vector<VolumeCallback>> m_OnVolumeChanged;
};

// Clamp a volume into 0..1; a value outside (or not a number) is logged with `what` naming it.
float ClampVolume(float volume, std::string_view what);

}  // namespace QuorvelFramework::Runtime
