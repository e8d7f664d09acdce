/*
 * Links the scene's sources and listeners to one backend. Components register themselves through
 * Add and Remove, and the lists hold plain pointers, so each must be removed before it dies. Every
 * frame, BeginFrame advances the backend's clock and Draw hands the listener's pose and velocity
 * to each source.
 */
#include "engine/audio/AudioDevice.hpp"

#include <algorithm>

#include "engine/audio/AudioListener.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/null/NullAudioBackend.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine {

AudioDevice::AudioDevice() : AudioDevice(CreateAudioBackend("auto")) {}

AudioDevice::AudioDevice(std::string_view backendName)
    : AudioDevice(CreateAudioBackend(backendName)) {}

// The other constructors end here, so m_Backend is never null and Backend() can dereference it.
AudioDevice::AudioDevice(std::unique_ptr<AudioBackend> backend) : m_Backend(std::move(backend)) {
    if (m_Backend == nullptr) {
        m_Backend = std::make_unique<NullAudioBackend>();
    }
}

// Voice ids mean nothing without this backend, so they are cleared along with the pointers.
AudioDevice::~AudioDevice() {
    // The scene destroys its components before its services; this only guards a device that
    // is torn down on its own.
    for (AudioSource* source : m_Sources) {
        source->m_Device = nullptr;
        source->m_Voice = 0;
    }
    for (AudioListener* listener : m_Listeners) {
        listener->m_Device = nullptr;
    }
}

void AudioDevice::Add(AudioSource& source) {
    m_Sources.push_back(&source);
}

void AudioDevice::Remove(AudioSource& source) {
    std::erase(m_Sources, &source);
}

void AudioDevice::Add(AudioListener& listener) {
    m_Listeners.push_back(&listener);
}

void AudioDevice::Remove(AudioListener& listener) {
    std::erase(m_Listeners, &listener);
}

void AudioDevice::BeginFrame(Scene& scene) {
    m_Backend->Advance(scene.GetTime().UnscaledDeltaTime());
}

void AudioDevice::Draw(Scene& scene) {
    float deltaTime = scene.GetTime().UnscaledDeltaTime();
    glm::vec3 position(0.0f);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    if (!m_Listeners.empty()) {
        const Transform& transform = m_Listeners.back()->GetTransform();
        position = transform.Position();
        rotation = transform.Rotation();
    }
    glm::vec3 velocity(0.0f);
    // Needs an earlier position and a nonzero time step; moving 0.5 m in 0.02 s gives 25 m/s.
    if (m_HasListenerPosition && deltaTime > 0.0f) {
        velocity = (position - m_ListenerPosition) / deltaTime;
    }
    m_ListenerPosition = position;
    m_HasListenerPosition = true;
    for (AudioSource* source : m_Sources) {
        source->Place(position, rotation, velocity, deltaTime);
    }
}

}  // namespace Engine
