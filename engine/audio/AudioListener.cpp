/*
 * Registers the listener with the scene's device while enabled; the device must already exist when
 * OnEnable looks it up.
 */
#include "engine/audio/AudioListener.hpp"

#include "engine/audio/AudioDevice.hpp"

namespace Engine {

void AudioListener::OnEnable() {
    m_Device = GetScene().GetSystem<AudioDevice>();
    if (m_Device != nullptr) {
        m_Device->Add(*this);
    }
}

void AudioListener::OnDisable() {
    if (m_Device != nullptr) {
        m_Device->Remove(*this);
        m_Device = nullptr;
    }
}

}  // namespace Engine
