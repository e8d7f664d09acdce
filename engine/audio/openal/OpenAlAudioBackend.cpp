/*
 * Maps each voice id to an OpenAL source and each clip to an OpenAL buffer, and passes playback
 * calls on to them. Open must succeed first, since each later call works on the context it makes
 * current. Play state and offset are not stored here but read back from the source, which OpenAL
 * moves on by itself. A voice without a source keeps a valid id, and its calls fall through as
 * they do for an unknown id.
 */
#include "engine/audio/openal/OpenAlAudioBackend.hpp"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

#include "engine/core/Log.hpp"

namespace Engine {

struct OpenAlAudioBackend::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // The context goes before its device, and is released as current before it is destroyed.
    // Either pointer may be null, when Open gave up half way.
    ~Device() {
        if (context != nullptr) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device != nullptr) {
            alcCloseDevice(device);
        }
    }
};

namespace {

// Our axes are left-handed with z ahead; OpenAL's listener looks down -z of a right-handed frame.
ALfloat FlipZ(float z) {
    return -z;
}

void CheckAl(const char* what) {
    // Reading the error also clears it, so each failure is logged once, under the name of the step
    // that checks next.
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        Log::Error(std::string("Audio: OpenAL ") + what + " failed: " +
                   (alGetString(error) != nullptr ? alGetString(error) : "unknown error"));
    }
}

}  // namespace

std::unique_ptr<OpenAlAudioBackend> OpenAlAudioBackend::Open(std::string& error) {
    auto device = std::make_unique<Device>();
    device->device = alcOpenDevice(nullptr);
    // On this and the next early return, the Device destructor closes whatever was already opened.
    if (device->device == nullptr) {
        error = "no OpenAL output device opens";
        return nullptr;
    }
    device->context = alcCreateContext(device->device, nullptr);
    if (device->context == nullptr || alcMakeContextCurrent(device->context) == ALC_FALSE) {
        error = "cannot create an OpenAL context on the output device";
        return nullptr;
    }
    // Gain falls as reference / (reference + rolloff × (distance - reference)), with the distance
    // held between reference and maximum. With the rolloff of 1 set in CreateVoice, reference 2
    // and distance 8 give 2 / (2 + 6) = 0.25.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    CheckAl("set-up");
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    return std::unique_ptr<OpenAlAudioBackend>(new OpenAlAudioBackend(std::move(device)));
}

OpenAlAudioBackend::OpenAlAudioBackend(std::unique_ptr<Device> device)
    : m_Device(std::move(device)) {
    const ALCchar* name = alcGetString(m_Device->device, ALC_DEVICE_SPECIFIER);
    Log::Info("Audio: OpenAL output on '" + std::string(name != nullptr ? name : "") + "'");
}

OpenAlAudioBackend::~OpenAlAudioBackend() {
    // Sources go first, because OpenAL refuses to delete a buffer still attached to a source. Both
    // loops need the context, which lives until m_Device is destroyed after this body.
    for (auto& [id, voice] : m_Voices) {
        if (voice.source != 0) {
            alDeleteSources(1, &voice.source);
        }
    }
    for (auto& [clip, buffer] : m_Buffers) {
        alDeleteBuffers(1, &buffer.buffer);
    }
}

unsigned int OpenAlAudioBackend::SourceOf(VoiceId voice) const {
    auto it = m_Voices.find(voice);
    // 0 stands both for an unknown id and for a voice without a source, so callers need a single
    // check.
    return it != m_Voices.end() ? it->second.source : 0;
}

VoiceId OpenAlAudioBackend::CreateVoice() {
    Voice voice;
    // Clears any error left by earlier calls, so that the check below judges alGenSources alone.
    alGetError();
    alGenSources(1, &voice.source);
    if (alGetError() != AL_NO_ERROR) {
        // Devices cap the number of sources; past the cap a voice is silent, not a crash.
        Log::Error("Audio: OpenAL cannot create another source (" +
                   std::to_string(m_Voices.size()) + " in use); this voice stays silent");
        voice.source = 0;
    } else {
        // Placement is computed relative to the listener by the audio device.
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(voice.source, AL_ROLLOFF_FACTOR, 1.0f);
    }
    VoiceId id = m_NextId++;
    m_Voices.emplace(id, std::move(voice));
    return id;
}

void OpenAlAudioBackend::DestroyVoice(VoiceId id) {
    auto it = m_Voices.find(id);
    if (it == m_Voices.end()) {
        return;
    }
    if (it->second.source != 0) {
        alSourceStop(it->second.source);
        alSourcei(it->second.source, AL_BUFFER, 0);
        alDeleteSources(1, &it->second.source);
    }
    m_Voices.erase(it);
}

unsigned int OpenAlAudioBackend::BufferOf(const std::shared_ptr<const AudioClip>& clip) {
    // Buffer 0 means no buffer: setting it on a source detaches what was there.
    if (clip == nullptr || clip->Empty()) {
        return 0;
    }
    // The lookup goes by address, so two clip objects with equal samples are uploaded separately.
    if (auto found = m_Buffers.find(clip.get()); found != m_Buffers.end()) {
        return found->second.buffer;
    }
    Buffer entry{0, clip};
    alGetError();
    alGenBuffers(1, &entry.buffer);
    auto samples = clip->Samples();
    // OpenAL copies the samples during this call and wants their size in bytes, not in samples.
    // Stereo buffers are played without 3D positioning, so SetPlacement is heard on mono clips
    // only.
    alBufferData(entry.buffer, clip->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 samples.data(), static_cast<ALsizei>(samples.size_bytes()), clip->SampleRate());
    CheckAl(("upload of clip '" + clip->Name() + "'").c_str());
    return m_Buffers.emplace(clip.get(), std::move(entry)).first->second.buffer;
}

void OpenAlAudioBackend::SetClip(VoiceId id, std::shared_ptr<const AudioClip> clip) {
    auto it = m_Voices.find(id);
    if (it == m_Voices.end()) {
        return;
    }
    Voice& voice = it->second;
    // The buffer is fetched before the clip is moved from below.
    unsigned int buffer = voice.source != 0 ? BufferOf(clip) : 0;
    if (voice.source != 0) {
        // OpenAL rejects a buffer change on a playing or paused source, so the source is stopped
        // first.
        alSourceStop(voice.source);
        alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(buffer));
    }
    voice.clip = voice.source != 0 ? std::move(clip) : nullptr;
}

void OpenAlAudioBackend::Start(VoiceId id, float offset) {
    auto it = m_Voices.find(id);
    if (it == m_Voices.end() || it->second.source == 0) {
        return;
    }
    const Voice& voice = it->second;
    // Stopping comes before the checks, so a start with no clip, or with an offset at or past the
    // end, still ends what was playing.
    alSourceStop(voice.source);
    if (voice.clip == nullptr || voice.clip->Empty() || offset >= voice.clip->Length()) {
        return;
    }
    // A stopped source takes the offset on the play that follows.
    alSourcef(voice.source, AL_SEC_OFFSET, std::max(offset, 0.0f));
    alSourcePlay(voice.source);
    CheckAl("play");
}

void OpenAlAudioBackend::Pause(VoiceId voice) {
    if (unsigned int source = SourceOf(voice); source != 0 && State(voice) == VoiceState::Playing) {
        alSourcePause(source);
    }
}

void OpenAlAudioBackend::Resume(VoiceId voice) {
    // The check matters: alSourcePlay on a stopped or playing source would begin again from the
    // start instead of carrying on.
    if (unsigned int source = SourceOf(voice); source != 0 && State(voice) == VoiceState::Paused) {
        alSourcePlay(source);
    }
}

void OpenAlAudioBackend::Stop(VoiceId voice) {
    if (unsigned int source = SourceOf(voice); source != 0) {
        alSourceStop(source);
    }
}

VoiceState OpenAlAudioBackend::State(VoiceId voice) const {
    unsigned int source = SourceOf(voice);
    if (source == 0) {
        return VoiceState::Stopped;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    switch (state) {
        case AL_PLAYING:
            return VoiceState::Playing;
        case AL_PAUSED:
            return VoiceState::Paused;
        // Covers AL_INITIAL too, the state of a source that has not been played yet.
        default:
            return VoiceState::Stopped;
    }
}

float OpenAlAudioBackend::Offset(VoiceId voice) const {
    if (State(voice) == VoiceState::Stopped) {
        return 0.0f;
    }
    ALfloat offset = 0.0f;
    alGetSourcef(SourceOf(voice), AL_SEC_OFFSET, &offset);
    return offset;
}

void OpenAlAudioBackend::SetOffset(VoiceId voice, float offset) {
    // On a stopped source OpenAL would keep the offset for the next play rather than ignore it.
    if (State(voice) != VoiceState::Stopped) {
        alSourcef(SourceOf(voice), AL_SEC_OFFSET, std::max(offset, 0.0f));
    }
}

void OpenAlAudioBackend::SetGain(VoiceId voice, float gain) {
    if (unsigned int source = SourceOf(voice); source != 0) {
        // Gain only attenuates: a request for 2.0 is set as 1.0.
        alSourcef(source, AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
    }
}

void OpenAlAudioBackend::SetPitch(VoiceId voice, float pitch) {
    if (unsigned int source = SourceOf(voice); source != 0) {
        alSourcef(source, AL_PITCH, std::max(pitch, 0.0f));
    }
}

void OpenAlAudioBackend::SetLooping(VoiceId voice, bool looping) {
    if (unsigned int source = SourceOf(voice); source != 0) {
        alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    }
}

void OpenAlAudioBackend::SetPlacement(VoiceId voice, const VoicePlacement& placement) {
    unsigned int source = SourceOf(voice);
    if (source == 0) {
        return;
    }
    const glm::vec3& p = placement.position;
    const glm::vec3& v = placement.velocity;
    // Velocity is flipped along with position, so that Doppler shift agrees with the movement: a
    // voice 5 ahead goes from z = 5 to z = -5.
    alSource3f(source, AL_POSITION, p.x, p.y, FlipZ(p.z));
    alSource3f(source, AL_VELOCITY, v.x, v.y, FlipZ(v.z));
    float reference = std::max(placement.minDistance, 0.0f);
    alSourcef(source, AL_REFERENCE_DISTANCE, reference);
    // Keeps the maximum from falling below the reference: a minimum of 10 with a maximum of 4 sets
    // both to 10.
    alSourcef(source, AL_MAX_DISTANCE, std::max(placement.maxDistance, reference));
}

}  // namespace Engine
