#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioBackend.hpp"

namespace Engine {

// Sound through OpenAL on the default output device. Voices are OpenAL sources placed relative
// to the listener; each clip is uploaded once into a buffer, shared by the voices that play it
// and freed when the last of them lets go. Main thread only: it makes its context current.
class OpenAlAudioBackend final : public AudioBackend {
  public:
    // Open the default device; null with the reason in `error` when none opens. Which device
    // OpenAL Soft picks follows $ALSOFT_DRIVERS, read at the first OpenAL call of the process.
    static std::unique_ptr<OpenAlAudioBackend> Open(std::string& error);
    ~OpenAlAudioBackend() override;
    OpenAlAudioBackend(const OpenAlAudioBackend&) = delete;
    OpenAlAudioBackend& operator=(const OpenAlAudioBackend&) = delete;

    std::string_view Name() const override { return "openal"; }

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

    void SetGain(VoiceId voice, float gain) override;
    void SetPitch(VoiceId voice, float pitch) override;
    void SetLooping(VoiceId voice, bool looping) override;
    void SetPlacement(VoiceId voice, const VoicePlacement& placement) override;

    void Advance(float) override {}

  private:
    struct Device;
    struct Voice {
        // 0 when OpenAL could not make a source: the voice then stays silent and stopped.
        unsigned int source = 0;
        std::shared_ptr<const AudioClip> clip;
    };
    struct Buffer {
        unsigned int buffer = 0;
        // Held, so that the address the buffer is found by stays this clip's.
        std::shared_ptr<const AudioClip> clip;
    };

    explicit OpenAlAudioBackend(std::unique_ptr<Device> device);
    unsigned int SourceOf(VoiceId voice) const;
    unsigned int BufferOf(const std::shared_ptr<const AudioClip>& clip);

    std::unique_ptr<Device> m_Device;
    std::unordered_map<VoiceId, Voice> m_Voices;
    // Keyed by the clip's address. A clip's buffer is kept once uploaded (clips are few and kept
    // by their loader anyway), so a voice taking another clip in play uploads nothing.
    std::unordered_map<const AudioClip*, Buffer> m_Buffers;
    VoiceId m_NextId = 1;
};

}  // namespace Engine
