#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/audio/AudioBackend.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

class AudioDevice;

// Plays a clip from its object's position through the scene's AudioDevice. Playback state
// lives in the device's backend, so IsPlaying() turns false by itself when a non-looping clip
// has played to its end (its length ÷ pitch in real seconds).
//
// Play() restarts a playing or paused source from the beginning; a stopped one starts at the
// time set by SetTime() (0 unless set), which is how a caller picks a random start. Disabling
// the component or deactivating its object stops it; enabling it plays it when PlayOnAwake().
class AudioSource : public Component {
  public:
    static const FieldList<AudioSource>& Fields();

    // Playback.
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool IsPlaying() const;
    bool IsPaused() const;
    // The playback position in clip seconds.
    float Time() const;
    // Move the playback position (clamped to the clip); on a stopped source, where Play() starts.
    void SetTime(float seconds);

    // Setting the clip stops the source.
    const std::shared_ptr<const AudioClip>& Clip() const { return m_Clip; }
    void SetClip(std::shared_ptr<const AudioClip> clip);
    // 0 (silent) to 1.
    float Volume() const { return m_Volume; }
    void SetVolume(float volume);
    // Speed factor: 2 plays an octave up in half the time. Not below 0.
    float Pitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool Loop() const { return m_Loop; }
    void SetLoop(bool loop);
    // A muted source plays on silently.
    bool Mute() const { return m_Mute; }
    void SetMute(bool mute);
    bool PlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }

    // 3D: full loudness up to the minimum distance, falling as minDistance / distance beyond it,
    // no further fall beyond the maximum distance.
    float MinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float MaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    // How much of the Doppler shift applies: 0 none, 1 full.
    float DopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    // 0: plain 2D sound at full loudness wherever it is; 1: placed and attenuated in 3D.
    float SpatialBlend() const { return m_SpatialBlend; }
    void SetSpatialBlend(float blend);

    // Make the backend's voice now (when the scene has an AudioDevice), so that the first Play
    // takes nothing from the heap; without a device, Play reports that as it always does.
    void PrepareVoice();

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class AudioDevice;

    // The voice, made on first need; 0 when the scene has no AudioDevice.
    VoiceId Voice();
    VoiceState CurrentState() const;
    void ApplySettings();
    // Place the voice relative to the listener; called by the device once a frame.
    void Place(const glm::vec3& listenerPosition, const glm::quat& listenerRotation,
               const glm::vec3& listenerVelocity, float deltaTime);

    std::shared_ptr<const AudioClip> m_Clip;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_PlayOnAwake = true;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_DopplerLevel = 1.0f;
    float m_SpatialBlend = 0.0f;

    AudioDevice* m_Device = nullptr;
    VoiceId m_Voice = 0;
    // Where a stopped source starts on its next Play().
    float m_StartTime = 0.0f;
    glm::vec3 m_LastPosition{0.0f};
    bool m_HasLastPosition = false;
    bool m_ReportedNoDevice = false;
};

}  // namespace Engine
