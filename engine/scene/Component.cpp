/*
 * Forwards a component's requests to its owner and that object's scene, which do the real work of
 * enabling and of running tasks. GetTransform and GetScene dereference the owner unchecked, so the
 * methods here that use GetScene test for null first.
 */
#include "engine/scene/Component.hpp"

#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine {

Component::~Component() = default;

Transform& Component::GetTransform() const {
    return m_Owner->GetTransform();
}
Scene& Component::GetScene() const {
    return m_Owner->GetScene();
}

void Component::SetEnabled(bool enabled) {
    if (m_Enabled == enabled) {
        return;
    }
    m_Enabled = enabled;
    // The new value is kept even when no step runs now: Scene::Awaken reads it when the object
    // next becomes active and calls OnEnable or leaves it out accordingly.
    if (m_Owner == nullptr || !m_Created || !m_Owner->ActiveInHierarchy() || m_Destroyed) {
        return;
    }
    if (enabled) {
        GetScene().Enable(*this);
    } else {
        GetScene().Disable(*this);
    }
}

bool Component::IsActiveAndEnabled() const {
    return m_Enabled && m_Created && m_Owner != nullptr && m_Owner->ActiveInHierarchy();
}

TaskHandle Component::StartTask(Task task) {
    if (m_Owner == nullptr || !m_Owner->ActiveInHierarchy() || m_Destroyed) {
        Log::Error("A task cannot start on '" + (m_Owner != nullptr ? m_Owner->Path() : "?") +
                   "': the object is inactive or destroyed");
        return {};
    }
    return GetScene().Tasks().Start(std::move(task), *this);
}

void Component::StopTask(TaskHandle handle) {
    handle.Stop();
}

void Component::StopAllTasks() {
    if (m_Owner != nullptr) {
        GetScene().Tasks().StopAll(*this);
    }
}

bool Component::OnMessage(std::string_view, std::string_view) {
    return false;
}

}  // namespace Engine
