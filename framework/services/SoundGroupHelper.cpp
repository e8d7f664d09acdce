/*
 * Shares a limited set of voices among the sounds of one channel. OnCreate fills the pool, and
 * Play takes a voice, gives it the clip and the channel volume and starts it. Two lists run side
 * by side, one with the voices and one with the count at which each was last started, and an index
 * means the same voice in both.
 */
#include "framework/services/SoundGroupHelper.hpp"

#include <algorithm>
#include <string>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

const Engine::FieldList<SoundGroupHelper>& SoundGroupHelper::Fields() {
    using S = SoundGroupHelper;
    static const Engine::FieldList<S> fields =
        Engine::FieldList<S>()
            .Field("m_SoundModuleType", &S::m_SoundModuleType)
            .Field("m_Volume", &S::m_Volume)
            .Field("m_MaxVoices", &S::m_MaxVoices);
    return fields;
}

void SoundGroupHelper::OnValueChanged() {
    for (const Engine::Ref<SoundAgentHelper>& voice : m_SoundHelpers) {
        if (SoundAgentHelper* found = voice.Get()) {
            found->SetVolume(m_Volume);
        }
    }
}

SoundAgentHelper* SoundGroupHelper::TakeVoice() {
    for (std::size_t i = 0; i < m_SoundHelpers.size(); ++i) {
        SoundAgentHelper* voice = m_SoundHelpers[i].Get();
        if (voice != nullptr && !voice->IsPlaying()) {
            m_StartedAt[i] = ++m_Plays;
            return voice;
        }
    }
    const auto size = static_cast<int32_t>(m_SoundHelpers.size());
    if (size >= std::max(m_MaxVoices, 1)) {
        // The smallest count belongs to the voice started longest ago: with counts 4, 2 and 7,
        // voice 1 is taken over and its count becomes 8.
        const auto oldest = static_cast<std::size_t>(
            std::min_element(m_StartedAt.begin(), m_StartedAt.end()) - m_StartedAt.begin());
        if (SoundAgentHelper* voice = m_SoundHelpers[oldest].Get()) {
            m_StartedAt[oldest] = ++m_Plays;
            return voice;
        }
    }
    SoundAgentHelper* voice = AddVoice();
    m_StartedAt.back() = ++m_Plays;
    return voice;
}

SoundAgentHelper* SoundGroupHelper::AddVoice() {
    // The number is the pool size before adding, so the first voice gets 0. "Channel" stands in
    // when the enum value has no name.
    const std::string name = std::string(EnumName(m_SoundModuleType).value_or("Channel")) +
                             std::to_string(m_SoundHelpers.size());
    Engine::SceneObject* object = GetScene().CreateObject(name, &Owner());
    SoundAgentHelper* voice = object->AddComponent<SoundAgentHelper>();
    m_SoundHelpers.emplace_back(voice);
    // Both lists must grow together. Zero marks a voice not yet started, as the first play counts
    // as 1.
    m_StartedAt.push_back(0);
    return voice;
}

void SoundGroupHelper::OnCreate() {
    // The whole pool is made with the scene: a voice taken for the first time is then never
    // made in play. Voices are still taken in the order they would have been made.
    const auto voices = static_cast<std::size_t>(std::max(m_MaxVoices, 1));
    m_SoundHelpers.reserve(voices);
    m_StartedAt.reserve(voices);
    while (m_SoundHelpers.size() < voices) {
        AddVoice();
    }
}

SoundAgentHelper* SoundGroupHelper::Play(std::shared_ptr<const Engine::AudioClip> clip,
                                         float fadeInSeconds) {
    SoundAgentHelper* voice = TakeVoice();
    voice->SetSoundAsset(std::move(clip));
    // Has to come before Play, which takes the current volume as the target of a fade-in; a reused
    // voice may still be at 0 from a fade-out.
    voice->SetVolume(m_Volume);
    voice->Play(fadeInSeconds);
    return voice;
}

}  // namespace QuorvelFramework::Runtime
