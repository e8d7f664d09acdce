#pragma once

#include <unordered_map>

#include "engine/audio/AudioBackend.hpp"

namespace Engine {

// Plays nothing and keeps time: each playing voice moves on by the real seconds passed × its
// pitch, wraps when looping and stops at the clip's end otherwise.
class NullAudioBackend final : public AudioBackend {
  public:
    std::string_view Name() const override { return "null"; }

    VoiceId CreateVoice() override;
    void DestroyVoice(VoiceId voice) override;
    void SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) override;

    void Start(VoiceId voice, float offset) override;
    void Pause(VoiceId voice) override;
    void Resume(VoiceId voice) override;
    void Stop(VoiceId voice) override;
    VoiceState State(VoiceId voice) const override;
    float Offset(VoiceId voice) const override;
    void SetOffset(VoiceId voice, float offset) override;

    void SetGain(VoiceId, float) override {}
    void SetPitch(VoiceId voice, float pitch) override;
    void SetLooping(VoiceId voice, bool looping) override;
    void SetPlacement(VoiceId, const VoicePlacement&) override {}

    void Advance(float seconds) override;

  private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        VoiceState state = VoiceState::Stopped;
        // Seconds into the clip; double so that many small frame steps add up exactly enough.
        double offset = 0.0;
        float pitch = 1.0f;
        bool looping = false;
    };
    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;
    static double LengthOf(const Voice& voice);

    std::unordered_map<VoiceId, Voice> m_Voices;
    VoiceId m_NextId = 1;
};

}  // namespace Engine
