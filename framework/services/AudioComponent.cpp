/*
 * Routes sound requests by channel: Music goes to one looping voice made on demand, the other
 * channels to the first matching group in SoundGroups. Clips come from the AudioClips cache, which
 * OnCreate fills by asking for each value once, so later requests find their clip there. SetVolume
 * clamps first, then applies the volume, then tells the listeners.
 */
#include "framework/services/AudioComponent.hpp"

#include <cmath>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

namespace {
// GetAudioClip returns a reference, so its refusal needs an empty pointer that outlives the call.
const std::shared_ptr<const Engine::AudioClip> kNoClip;
}

float ClampVolume(float volume, std::string_view what) {
    // 1.5 becomes 1 and -0.5 becomes 0, each with a warning; 0 and 1 themselves pass.
    if (volume >= 0.0f && volume <= 1.0f) {
        return volume;
    }
    // Not a number compares false both ways and becomes silence.
    const float clamped = volume > 1.0f ? 1.0f : 0.0f;
    Log::Warning("{0}: volume {1} is outside 0..1; {2} is used.", what, volume, clamped);
    return clamped;
}

const Engine::FieldList<AudioComponent>& AudioComponent::Fields() {
    using S = AudioComponent;
    static const Engine::FieldList<S> fields =
        Engine::FieldList<S>().Field("SoundGroups", &S::SoundGroups);
    return fields;
}

void AudioComponent::OnCreate() {
    QuorvelFrameworkComponent::OnCreate();
    for (const AudioEnum value : EnumTraits<AudioEnum>::Values) {
        // GetAudioClip logs an error for None, so it is left out of the loading.
        if (value != AudioEnum::None) {
            GetAudioClip(value);
        }
    }
}

SoundAgentHelper* AudioComponent::BackgroundMusic() {
    // A voice that is gone reads as null here, and a new one is made in its place.
    if (SoundAgentHelper* music = m_BackgroundMusicAgentHelper.Get()) {
        return music;
    }
    Engine::SceneObject* object = GetScene().CreateObject("BackgroundMusicAgent", &Owner());
    SoundAgentHelper* music = object->AddComponent<SoundAgentHelper>();
    m_BackgroundMusicAgentHelper = music;
    music->SetLoop(true);
    return music;
}

SoundGroupHelper* AudioComponent::FirstGroup(SoundModuleType type) const {
    for (const Engine::Ref<SoundGroupHelper>& group : SoundGroups) {
        // Entries whose group is unset or gone are skipped; the order in SoundGroups decides which
        // group serves a channel.
        if (SoundGroupHelper* found = group.Get();
            found != nullptr && found->GetSoundModuleType() == type) {
            return found;
        }
    }
    return nullptr;
}

float AudioComponent::Volume(SoundModuleType type) {
    // Asking for the music volume creates the voice when there is none yet.
    if (type == SoundModuleType::Music) {
        return BackgroundMusic()->Volume();
    }
    const SoundGroupHelper* group = FirstGroup(type);
    return group != nullptr ? group->Volume() : 0.0f;
}

const std::shared_ptr<const Engine::AudioClip>& AudioComponent::GetAudioClip(AudioEnum audioEnum) {
    const std::optional<std::size_t> index = EnumIndex(audioEnum);
    // A value without an index is refused here, before the index is used to read the two tables
    // below.
    if (!index || audioEnum == AudioEnum::None) {
        Log::Error("There is no sound {0}.", static_cast<int32_t>(audioEnum));
        return kNoClip;
    }
    const std::string_view name = EnumTraits<AudioEnum>::Names[*index];
    auto cached = AudioClips.find(name);
    if (cached == AudioClips.end()) {
        // A missing or broken file is reported by the loader and cached as a silent clip.
        cached =
            AudioClips
                .emplace(std::string(name), Engine::AudioClip::Load(AudioAsset::AssetPath[*index]))
                .first;
    }
    // The reference stays valid as more clips are added, since std::map does not move its
    // elements.
    return cached->second;
}

SoundAgentHelper* AudioComponent::PlaySound(SoundModuleType soundGroupName, AudioEnum audioEnum,
                                            float fadeInSeconds) {
    if (audioEnum == AudioEnum::None) {
        return nullptr;
    }
    // Checked before the channel is chosen, so a bad value neither makes the music voice nor
    // reaches a group.
    if (!EnumIndex(audioEnum)) {
        Log::Error("There is no sound {0}; nothing is played.", static_cast<int32_t>(audioEnum));
        return nullptr;
    }
    if (soundGroupName == SoundModuleType::Music) {
        const std::shared_ptr<const Engine::AudioClip>& clip = GetAudioClip(audioEnum);
        SoundAgentHelper* music = BackgroundMusic();
        music->SetSoundAsset(clip);
        music->Play(fadeInSeconds);
        return music;
    }
    SoundGroupHelper* group = FirstGroup(soundGroupName);
    if (group == nullptr) {
        return nullptr;
    }
    return group->Play(GetAudioClip(audioEnum), fadeInSeconds);
}

void AudioComponent::PlayUISound(AudioEnum audioEnum, float fadeInSeconds) {
    if (audioEnum != AudioEnum::None) {
        PlaySound(SoundModuleType::UISound, audioEnum, fadeInSeconds);
    }
}

void AudioComponent::SetVolume(SoundModuleType soundGroupName, float volume) {
    // A channel value without a name is called "Audio channel" in the warning.
    volume = ClampVolume(volume, EnumName(soundGroupName).value_or("Audio channel"));
    if (soundGroupName == SoundModuleType::Music) {
        BackgroundMusic()->SetVolume(volume);
    } else {
        // Every group of the channel gets the volume, though Volume and PlaySound use only the
        // first.
        for (const Engine::Ref<SoundGroupHelper>& group : SoundGroups) {
            if (SoundGroupHelper* found = group.Get();
                found != nullptr && found->GetSoundModuleType() == soundGroupName) {
                found->SetVolume(volume);
            }
        }
    }
    if (auto listeners = m_OnVolumeChanged.find(soundGroupName);
        listeners != m_OnVolumeChanged.end()) {
        // By index: a listener may add another while it is told.
        for (std::size_t i = 0; i < listeners->second.size(); ++i) {
            listeners->second[i](volume);
        }
    }
}

void AudioComponent::SetOnVolumeChanged(SoundModuleType type, VolumeCallback callback) {
    // Callbacks are added, not replaced, despite the method's name; operator[] makes the empty
    // list for a channel's first one.
    m_OnVolumeChanged[type].push_back(std::move(callback));
}

}  // namespace QuorvelFramework::Runtime
