/*
 * Drives one backend voice on behalf of a scene object. The fields here hold the wanted settings,
 * while the playback state is asked of the backend. The voice is made on first need by Voice(),
 * which passes it the clip and settings gathered so far; later setters forward their changes
 * through ApplySettings. Distances, Doppler and blend travel separately, with the placement that
 * the device requests through Place. A nonzero m_Voice implies a non-null m_Device, and methods
 * rely on this when they test only the voice.
 */
#include "engine/audio/AudioSource.hpp"

#include <algorithm>

#include "engine/audio/AudioDevice.hpp"
#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine {

const FieldList<AudioSource>& AudioSource::Fields() {
    using S = AudioSource;
    // Built once, on the first call. The entries point at the members themselves, so values stored
    // through them do not pass the clamps in the setters.
    static const FieldList<S> fields = FieldList<S>()
                                           .Field("m_Clip", &S::m_Clip)
                                           .Field("m_Volume", &S::m_Volume)
                                           .Field("m_Pitch", &S::m_Pitch)
                                           .Field("m_Loop", &S::m_Loop)
                                           .Field("m_Mute", &S::m_Mute)
                                           .Field("m_PlayOnAwake", &S::m_PlayOnAwake)
                                           .Field("m_MinDistance", &S::m_MinDistance)
                                           .Field("m_MaxDistance", &S::m_MaxDistance)
                                           .Field("m_DopplerLevel", &S::m_DopplerLevel)
                                           .Field("m_SpatialBlend", &S::m_SpatialBlend);
    return fields;
}

void AudioSource::OnCreate() {
    m_Device = GetScene().GetSystem<AudioDevice>();
    if (m_Device != nullptr) {
        m_Device->Add(*this);
    }
}

void AudioSource::OnEnable() {
    if (m_PlayOnAwake && m_Clip != nullptr) {
        Play();
    }
}

// The voice is kept for the next Play; only OnDestroy gives it back.
void AudioSource::OnDisable() {
    Stop();
}

// The voice goes first, while m_Device still leads to the backend that made it. Removing the
// source then keeps the device from calling Place on a dead object.
void AudioSource::OnDestroy() {
    if (m_Device != nullptr) {
        if (m_Voice != 0) {
            m_Device->Backend().DestroyVoice(m_Voice);
            m_Voice = 0;
        }
        m_Device->Remove(*this);
        m_Device = nullptr;
    }
}

void AudioSource::PrepareVoice() {
    if (m_Device != nullptr) {
        Voice();
    }
}

VoiceId AudioSource::Voice() {
    if (m_Voice != 0) {
        return m_Voice;
    }
    if (m_Device == nullptr) {
        // The device may have been added after this source was created.
        m_Device = GetScene().GetSystem<AudioDevice>();
        if (m_Device == nullptr) {
            // Logged once per source, since every Play without a device comes through here.
            if (!m_ReportedNoDevice) {
                m_ReportedNoDevice = true;
                Log::Error("AudioSource on '" + Owner().Path() +
                           "': the scene has no AudioDevice, so nothing plays");
            }
            return 0;
        }
        m_Device->Add(*this);
    }
    m_Voice = m_Device->Backend().CreateVoice();
    // A new voice knows nothing of this source, so the clip and all settings made before it
    // existed are handed over now.
    m_Device->Backend().SetClip(m_Voice, m_Clip);
    ApplySettings();
    return m_Voice;
}

VoiceState AudioSource::CurrentState() const {
    return m_Voice != 0 ? m_Device->Backend().State(m_Voice) : VoiceState::Stopped;
}

// Does nothing without a voice, so setters may call it at any time. Muting sends a gain of 0 but
// leaves m_Volume alone, so unmuting brings the old volume back.
void AudioSource::ApplySettings() {
    if (m_Voice == 0) {
        return;
    }
    AudioBackend& backend = m_Device->Backend();
    backend.SetGain(m_Voice, m_Mute ? 0.0f : m_Volume);
    backend.SetPitch(m_Voice, m_Pitch);
    backend.SetLooping(m_Voice, m_Loop);
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        Log::Warning("AudioSource on '" + Owner().Path() +
                     "': cannot play while the source or its object is inactive");
        return;
    }
    VoiceId voice = Voice();
    if (voice == 0) {
        return;
    }
    // The state must be read before Start changes it. A stopped source uses the pending start
    // time, and clearing that below makes it count for one Play only.
    float offset = CurrentState() == VoiceState::Stopped ? m_StartTime : 0.0f;
    m_StartTime = 0.0f;
    // A loop started at its very end (a random start may draw the length itself) starts over.
    if (m_Loop && m_Clip != nullptr && offset >= m_Clip->Length()) {
        offset = 0.0f;
    }
    m_Device->Backend().Start(voice, offset);
}

void AudioSource::Pause() {
    if (m_Voice != 0) {
        m_Device->Backend().Pause(m_Voice);
    }
}

void AudioSource::UnPause() {
    if (m_Voice != 0) {
        m_Device->Backend().Resume(m_Voice);
    }
}

// Also drops a start time set by SetTime, even when no voice exists yet.
void AudioSource::Stop() {
    m_StartTime = 0.0f;
    if (m_Voice != 0) {
        m_Device->Backend().Stop(m_Voice);
    }
}

bool AudioSource::IsPlaying() const {
    return CurrentState() == VoiceState::Playing;
}

bool AudioSource::IsPaused() const {
    return CurrentState() == VoiceState::Paused;
}

// While stopped this is the pending start: after SetTime(1.5) on a 2 s clip it returns 1.5.
float AudioSource::Time() const {
    return CurrentState() == VoiceState::Stopped ? m_StartTime
                                                 : m_Device->Backend().Offset(m_Voice);
}

void AudioSource::SetTime(float seconds) {
    // Without a clip the length is 0, so any requested time becomes 0.
    float length = m_Clip != nullptr ? m_Clip->Length() : 0.0f;
    seconds = std::clamp(seconds, 0.0f, length);
    if (CurrentState() == VoiceState::Stopped) {
        m_StartTime = seconds;
    } else {
        m_Device->Backend().SetOffset(m_Voice, seconds);
    }
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    m_Clip = std::move(clip);
    // A pending start time was clamped to the old clip's length and may lie beyond the new one's
    // end.
    m_StartTime = 0.0f;
    if (m_Voice != 0) {
        m_Device->Backend().SetClip(m_Voice, m_Clip);
    }
}

void AudioSource::SetVolume(float volume) {
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    ApplySettings();
}

void AudioSource::SetPitch(float pitch) {
    m_Pitch = std::max(pitch, 0.0f);
    ApplySettings();
}

void AudioSource::SetLoop(bool loop) {
    m_Loop = loop;
    ApplySettings();
}

void AudioSource::SetMute(bool mute) {
    m_Mute = mute;
    ApplySettings();
}

// Only stored here, as are the other placement settings below; the next Place sends them to the
// backend.
void AudioSource::SetMinDistance(float distance) {
    m_MinDistance = std::max(distance, 0.0f);
}

void AudioSource::SetMaxDistance(float distance) {
    m_MaxDistance = std::max(distance, 0.0f);
}

void AudioSource::SetDopplerLevel(float level) {
    m_DopplerLevel = std::max(level, 0.0f);
}

void AudioSource::SetSpatialBlend(float blend) {
    m_SpatialBlend = std::clamp(blend, 0.0f, 1.0f);
}

void AudioSource::Place(const glm::vec3& listenerPosition, const glm::quat& listenerRotation,
                        const glm::vec3& listenerVelocity, float deltaTime) {
    glm::vec3 position = GetTransform().Position();
    glm::vec3 velocity(0.0f);
    if (m_HasLastPosition && deltaTime > 0.0f) {
        velocity = (position - m_LastPosition) / deltaTime;
    }
    // Recorded even without a voice, so that a voice made later gets its velocity from the
    // previous frame and not from an old position.
    m_LastPosition = position;
    m_HasLastPosition = true;
    if (m_Voice == 0) {
        return;
    }
    // Blending towards 2D pulls the sound onto the listener: no panning, no fall-off.
    float blend = std::clamp(m_SpatialBlend, 0.0f, 1.0f);
    // Undoes the listener's rotation, turning world offsets into the listener's own axes.
    glm::quat toListener = glm::inverse(listenerRotation);
    VoicePlacement placement;
    // At a blend of 0.5 a source 10 m away is placed 5 m away; at 0 it sits on the listener.
    placement.position = toListener * (position - listenerPosition) * blend;
    // Blend scales the velocity as well, so a fully 2D sound has no Doppler shift. A source moving
    // along with the listener has none either, as the two velocities cancel.
    placement.velocity =
        toListener * (velocity - listenerVelocity) * (blend * std::max(m_DopplerLevel, 0.0f));
    placement.minDistance = m_MinDistance;
    placement.maxDistance = m_MaxDistance;
    m_Device->Backend().SetPlacement(m_Voice, placement);
}

}  // namespace Engine
