#pragma once

#include <memory>

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"

namespace QuorvelFramework::Runtime {

// One voice: the audio source of its own scene object (added when missing, never playing by
// itself), with fades. A fade runs as a task of this voice and follows the scaled game time,
// so it holds while the game speed is 0; starting a play or a stop ends the running fade first,
// so at most one runs. Main thread only.
class SoundAgentHelper : public Engine::Component {
  public:
    float Volume() const;
    void SetVolume(float volume);
    bool Loop() const;
    void SetLoop(bool loop);
    bool IsPlaying() const;
    void SetSoundAsset(std::shared_ptr<const Engine::AudioClip> clip);

    // Play from the start; with a fade-in (seconds above 0) the volume rises from 0 to the
    // volume set before the call.
    void Play(float fadeInSeconds = 0.0f);
    // Stop; with a fade-out (seconds above 0, and the object active) the volume falls to 0
    // first and stays there.
    void Stop(float fadeOutSeconds = 0.0f);

    // Move the source's volume in a straight line to `volume` over `duration` seconds of scaled
    // time; the first step is taken in the frame the task starts, the last lands exactly.
    static Engine::Task FadeToVolume(Engine::Ref<Engine::AudioSource> audioSource, float volume,
                                     float duration);

  protected:
    void OnCreate() override;

  private:
    static Engine::Task FadeOutAndStop(Engine::Ref<Engine::AudioSource> audioSource,
                                       float duration);

    Engine::Ref<Engine::AudioSource> m_AudioSource;
};

}  // namespace QuorvelFramework::Runtime
