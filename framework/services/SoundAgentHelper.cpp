/*
 * Plays sound through one audio source and fades its volume with coroutine tasks. OnCreate finds
 * or adds the source and keeps a reference that the other methods check before use, so calls after
 * the source is gone do nothing or return 0 or false. Play and Stop cancel the running fade before
 * touching the source, and the fade tasks then change the volume once a frame.
 */
#include "framework/services/SoundAgentHelper.hpp"

#include <algorithm>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/UtilityWaitFor.hpp"

namespace QuorvelFramework::Runtime {

void SoundAgentHelper::OnCreate() {
    Engine::AudioSource* source = Owner().GetComponent<Engine::AudioSource>();
    if (source == nullptr) {
        source = Owner().AddComponent<Engine::AudioSource>();
    }
    // Playback is left to Play, also when the source was already on the object with its own
    // setting.
    source->SetPlayOnAwake(false);
    source->PrepareVoice();
    m_AudioSource = source;
}

float SoundAgentHelper::Volume() const {
    const Engine::AudioSource* source = m_AudioSource.Get();
    return source != nullptr ? source->Volume() : 0.0f;
}

void SoundAgentHelper::SetVolume(float volume) {
    if (Engine::AudioSource* source = m_AudioSource.Get()) {
        source->SetVolume(volume);
    }
}

bool SoundAgentHelper::Loop() const {
    const Engine::AudioSource* source = m_AudioSource.Get();
    return source != nullptr && source->Loop();
}

void SoundAgentHelper::SetLoop(bool loop) {
    if (Engine::AudioSource* source = m_AudioSource.Get()) {
        source->SetLoop(loop);
    }
}

bool SoundAgentHelper::IsPlaying() const {
    const Engine::AudioSource* source = m_AudioSource.Get();
    return source != nullptr && source->IsPlaying();
}

void SoundAgentHelper::SetSoundAsset(std::shared_ptr<const Engine::AudioClip> clip) {
    if (Engine::AudioSource* source = m_AudioSource.Get()) {
        source->SetClip(std::move(clip));
    }
}

void SoundAgentHelper::Play(float fadeInSeconds) {
    // An old fade left running would go on writing the volume, and a fade-out would even stop the
    // sound started here.
    StopAllTasks();
    Engine::AudioSource* source = m_AudioSource.Get();
    if (source == nullptr) {
        return;
    }
    source->Play();
    // An inactive voice gets no fade and keeps its volume as it is.
    if (fadeInSeconds > 0.0f && IsActiveAndEnabled()) {
        // The target has to be read before the volume is set to 0. After a fade-out it may be 0 or
        // part of the way there, so callers set the volume first, as SoundGroupHelper::Play does.
        const float volume = source->Volume();
        source->SetVolume(0.0f);
        StartTask(FadeToVolume(m_AudioSource, volume, fadeInSeconds));
    }
}

void SoundAgentHelper::Stop(float fadeOutSeconds) {
    StopAllTasks();
    Engine::AudioSource* source = m_AudioSource.Get();
    if (source == nullptr) {
        return;
    }
    if (fadeOutSeconds > 0.0f && IsActiveAndEnabled()) {
        StartTask(FadeOutAndStop(m_AudioSource, fadeOutSeconds));
    } else {
        source->Stop();
    }
}

Engine::Task SoundAgentHelper::FadeToVolume(Engine::Ref<Engine::AudioSource> audioSource,
                                            float volume, float duration) {
    Engine::AudioSource* source = audioSource.Get();
    if (source == nullptr) {
        co_return;
    }
    const float start = source->Volume();
    float elapsed = 0.0f;
    while (elapsed < duration) {
        elapsed += source->GetScene().GetTime().DeltaTime();
        // The clamp keeps a long last frame from overshooting. From 0 to 0.8 over 2 seconds with
        // frames of 0.5, the volume goes 0.2, 0.4, 0.6, 0.8.
        const float fraction = std::clamp(elapsed / duration, 0.0f, 1.0f);
        source->SetVolume(start + (volume - start) * fraction);
        co_await Utility::WaitFor::EndOfFrame;
        // The source goes with its object, which also ends this task; this guards the rest.
        source = audioSource.Get();
        if (source == nullptr) {
            co_return;
        }
    }
    // With a duration of 0 or less the loop and its division are skipped, and the volume is set
    // right here.
    source->SetVolume(volume);
}

Engine::Task SoundAgentHelper::FadeOutAndStop(Engine::Ref<Engine::AudioSource> audioSource,
                                              float duration) {
    co_await FadeToVolume(audioSource, 0.0f, duration);
    // Fetched again because the source may have gone during the fade.
    if (Engine::AudioSource* source = audioSource.Get()) {
        source->Stop();
    }
}

}  // namespace QuorvelFramework::Runtime
