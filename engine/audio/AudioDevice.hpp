#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioBackend.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine {

class AudioSource;
class AudioListener;

// The scene's sound service: owns the backend and updates every audio source once per frame.
// At the start of the frame the backend's clock moves on by the frame's real (unscaled) time,
// so sound keeps playing while the game is paused; in the drawing step each source is placed
// relative to the listener (the most recently enabled AudioListener; none: the world origin).
//   scene.AddSystem<Engine::AudioDevice>("null");
class AudioDevice : public SceneSystem {
  public:
    SystemOrder Order() const override { return SystemOrder::Audio; }
    // The "auto" backend: OpenAL when a device opens, else null.
    AudioDevice();
    // A backend by name (see CreateAudioBackend); null when "openal" cannot open.
    explicit AudioDevice(std::string_view backendName);
    // A backend made by the caller; null gives the null backend.
    explicit AudioDevice(std::unique_ptr<AudioBackend> backend);
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    AudioBackend& Backend() { return *m_Backend; }
    std::string_view BackendName() const { return m_Backend->Name(); }

    void BeginFrame(Scene& scene) override;
    void Draw(Scene& scene) override;

  private:
    friend class AudioSource;
    friend class AudioListener;

    void Add(AudioSource& source);
    void Remove(AudioSource& source);
    void Add(AudioListener& listener);
    void Remove(AudioListener& listener);

    std::unique_ptr<AudioBackend> m_Backend;
    std::vector<AudioSource*> m_Sources;
    // Enabled listeners, oldest first; the last one hears.
    std::vector<AudioListener*> m_Listeners;
    glm::vec3 m_ListenerPosition{0.0f};
    bool m_HasListenerPosition = false;
};

}  // namespace Engine
