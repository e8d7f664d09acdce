#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "framework/services/SoundAgentHelper.hpp"
#include "framework/services/SoundModuleType.hpp"

namespace QuorvelFramework::Runtime {

// One channel's pool of voices, configured in the scene with its channel and starting volume.
// The pool's m_MaxVoices voices are made when the group is created (child objects named by the
// channel and their place: Sound0, Sound1, ...). A sound takes the first voice that is not
// playing; when all play, the voice started longest ago is taken over (and a voice whose
// object was destroyed is made again at the end). The pool never shrinks, so play makes no
// objects. Main thread only.
class SoundGroupHelper : public Engine::Component {
  public:
    static const Engine::FieldList<SoundGroupHelper>& Fields();

    SoundModuleType GetSoundModuleType() const { return m_SoundModuleType; }
    // The channel volume; setting it only stores it, for the voices started from now on.
    float Volume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    // Apply the channel volume to every voice of the pool now.
    void OnValueChanged();

    // Play the clip on a voice of the pool at the channel volume; the voice used.
    SoundAgentHelper* Play(std::shared_ptr<const Engine::AudioClip> clip, float fadeInSeconds);

    // The voices made so far, oldest first.
    const std::vector<Engine::Ref<SoundAgentHelper>>& Voices() const { return m_SoundHelpers; }

  protected:
    void OnCreate() override;

  private:
    SoundAgentHelper* TakeVoice();
    // A new voice at the end of the pool, not yet started.
    SoundAgentHelper* AddVoice();

    SoundModuleType m_SoundModuleType = SoundModuleType::Sound;
    std::vector<Engine::Ref<SoundAgentHelper>> m_SoundHelpers;
    float m_Volume = 1.0f;
    // Sounds at once on this channel; a busy game cannot make the pool grow without end.
    int32_t m_MaxVoices = 8;
    // For each voice, when it was last started (a count of plays), to find the oldest.
    std::vector<uint64_t> m_StartedAt;
    uint64_t m_Plays = 0;
};

}  // namespace QuorvelFramework::Runtime
