/*
 * Simulates voices with plain bookkeeping: a map from id to clip, state, offset, pitch and looping
 * flag. Start, Pause, Resume and Stop only change state, and Advance is what moves time, so a
 * voice's offset stands still unless Advance is called. A stopped voice has offset 0 throughout,
 * and calls with an unknown id do nothing or report a stopped voice at 0.
 */
#include "engine/audio/null/NullAudioBackend.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

VoiceId NullAudioBackend::CreateVoice() {
    VoiceId id = m_NextId++;
    m_Voices.emplace(id, Voice{});
    return id;
}

void NullAudioBackend::DestroyVoice(VoiceId voice) {
    m_Voices.erase(voice);
}

NullAudioBackend::Voice* NullAudioBackend::Find(VoiceId voice) {
    auto it = m_Voices.find(voice);
    return it != m_Voices.end() ? &it->second : nullptr;
}

const NullAudioBackend::Voice* NullAudioBackend::Find(VoiceId voice) const {
    auto it = m_Voices.find(voice);
    return it != m_Voices.end() ? &it->second : nullptr;
}

double NullAudioBackend::LengthOf(const Voice& voice) {
    // The cast comes before the division to keep the fraction: 66150 frames at a rate of 44100
    // give 1.5 seconds. A voice without a clip has length 0, which Start takes as nothing to play.
    return voice.clip != nullptr
               ? static_cast<double>(voice.clip->FrameCount()) / voice.clip->SampleRate()
               : 0.0;
}

void NullAudioBackend::SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) {
    if (Voice* v = Find(voice)) {
        // A new clip ends the playback of the old one, but pitch and looping stay as set.
        v->clip = std::move(clip);
        v->state = VoiceState::Stopped;
        v->offset = 0.0;
    }
}

void NullAudioBackend::Start(VoiceId voice, float offset) {
    Voice* v = Find(voice);
    if (v == nullptr) {
        return;
    }
    double length = LengthOf(*v);
    if (length <= 0.0 || static_cast<double>(offset) >= length) {
        // Nothing left to play.
        v->state = VoiceState::Stopped;
        v->offset = 0.0;
        return;
    }
    v->state = VoiceState::Playing;
    // Only the lower end needs a limit here, as an offset at or past the end has already returned.
    v->offset = std::max(0.0, static_cast<double>(offset));
}

void NullAudioBackend::Pause(VoiceId voice) {
    if (Voice* v = Find(voice); v != nullptr && v->state == VoiceState::Playing) {
        v->state = VoiceState::Paused;
    }
}

void NullAudioBackend::Resume(VoiceId voice) {
    if (Voice* v = Find(voice); v != nullptr && v->state == VoiceState::Paused) {
        v->state = VoiceState::Playing;
    }
}

void NullAudioBackend::Stop(VoiceId voice) {
    if (Voice* v = Find(voice)) {
        v->state = VoiceState::Stopped;
        v->offset = 0.0;
    }
}

VoiceState NullAudioBackend::State(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v != nullptr ? v->state : VoiceState::Stopped;
}

float NullAudioBackend::Offset(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v != nullptr ? static_cast<float>(v->offset) : 0.0f;
}

void NullAudioBackend::SetOffset(VoiceId voice, float offset) {
    Voice* v = Find(voice);
    // A stopped voice ignores the seek, which keeps its offset at 0.
    if (v == nullptr || v->state == VoiceState::Stopped) {
        return;
    }
    v->offset = std::clamp(static_cast<double>(offset), 0.0, LengthOf(*v));
}

void NullAudioBackend::SetPitch(VoiceId voice, float pitch) {
    if (Voice* v = Find(voice)) {
        // A negative pitch becomes 0, so time cannot run backwards; at 0 the voice stays playing
        // but does not move.
        v->pitch = std::max(pitch, 0.0f);
    }
}

void NullAudioBackend::SetLooping(VoiceId voice, bool looping) {
    if (Voice* v = Find(voice)) {
        v->looping = looping;
    }
}

void NullAudioBackend::Advance(float seconds) {
    if (seconds <= 0.0f) {
        return;
    }
    for (auto& [id, voice] : m_Voices) {
        if (voice.state != VoiceState::Playing) {
            continue;
        }
        double length = LengthOf(voice);
        voice.offset += static_cast<double>(seconds) * static_cast<double>(voice.pitch);
        if (voice.offset < length) {
            continue;
        }
        if (voice.looping && length > 0.0) {
            // The remainder keeps the overshoot and copes with a step longer than the clip: at
            // offset 1.5 of a 2 second clip, 0.5 seconds at pitch 2 reach 2.5 and wrap to 0.5.
            voice.offset = std::fmod(voice.offset, length);
        } else {
            voice.state = VoiceState::Stopped;
            voice.offset = 0.0;
        }
    }
}

}  // namespace Engine
