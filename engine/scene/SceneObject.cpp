/*
 * Tree operations of a scene node: reparenting, path lookup, activation, adding components and
 * passing messages. A node owns its children and components, and the list that holds the node
 * itself is reached through the scene's SiblingsOf. Activation is worked out here from the
 * object's own flag and its parent's state, then carried out by the scene's Activate or
 * Deactivate.
 */
#include "engine/scene/SceneObject.hpp"

#include <algorithm>

#include "engine/scene/Scene.hpp"

namespace Engine {

SceneObject::SceneObject(Scene& scene, std::string name)
    : m_Scene(scene), m_Name(std::move(name)), m_Transform(*this) {}

SceneObject::~SceneObject() {
    // Components go first: their destructors may still look at the object.
    m_Components.clear();
    m_Children.clear();
}

std::string SceneObject::Path() const {
    return m_Parent != nullptr ? m_Parent->Path() + "/" + m_Name : m_Name;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPose) {
    // Refusing itself and its own descendants keeps the tree free of cycles, which the walks up
    // m_Parent need in order to end.
    if (parent == m_Parent || parent == this || (parent != nullptr && parent->IsChildOf(*this))) {
        return;
    }
    // The world pose has to be read while the old parent still applies.
    glm::vec3 position = m_Transform.Position();
    glm::quat rotation = m_Transform.Rotation();
    glm::vec3 scale = m_Transform.LossyScale();

    auto& from = m_Scene.SiblingsOf(m_Parent);
    auto it = std::find_if(from.begin(), from.end(),
                           [this](const auto& sibling) { return sibling.get() == this; });
    // Ownership is taken out first, since erasing a filled entry would destroy this object.
    std::unique_ptr<SceneObject> self = std::move(*it);
    from.erase(it);
    m_Parent = parent;
    m_Scene.SiblingsOf(parent).push_back(std::move(self));
    m_Transform.ParentChanged();

    if (keepWorldPose) {
        m_Transform.SetPosition(position);
        m_Transform.SetRotation(rotation);
        glm::vec3 parentScale = parent != nullptr ? parent->m_Transform.LossyScale() : glm::vec3(1);
        // A world scale of 6 under a parent scaled by 2 becomes a local scale of 3.
        m_Transform.SetLocalScale(scale / parentScale);
    }
    // The scene is called only when the state changes, so a move between two active parents
    // triggers neither call.
    bool shouldBeActive =
        m_ActiveSelf && (parent != nullptr ? parent->m_ActiveInHierarchy : !m_Detached);
    if (shouldBeActive && !m_ActiveInHierarchy) {
        m_Scene.Activate(*this);
    } else if (!shouldBeActive && m_ActiveInHierarchy) {
        m_Scene.Deactivate(*this);
    }
}

SceneObject* SceneObject::CreateChild(std::string name) {
    return m_Scene.CreateObject(std::move(name), this);
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty() && current != nullptr) {
        std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        // "Data/Border" gives the name "Data" and leaves "Border"; without a slash nothing is left
        // and the loop ends.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        for (const auto& child : current->m_Children) {
            if (child->m_Name == name) {
                next = child.get();
                break;
            }
        }
        current = next;
    }
    // An empty path never leaves this object and yields null, as does a name with no match.
    return const_cast<SceneObject*>(current == this ? nullptr : current);
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* object = m_Parent; object != nullptr; object = object->m_Parent) {
        if (object == &ancestor) {
            return true;
        }
    }
    return false;
}

void SceneObject::SetActive(bool active) {
    if (m_ActiveSelf == active) {
        return;
    }
    m_ActiveSelf = active;
    // Under an inactive parent only the flag is stored.
    bool parentActive = m_Parent != nullptr ? m_Parent->m_ActiveInHierarchy : !m_Detached;
    if (active && parentActive) {
        m_Scene.Activate(*this);
    } else if (!active && m_ActiveInHierarchy) {
        m_Scene.Deactivate(*this);
    }
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The owner is set before the scene registers or awakens the component.
    raw->m_Owner = this;
    m_Components.push_back(std::move(component));
    m_Scene.Register(*raw);
    if (m_ActiveInHierarchy && !m_Destroyed) {
        m_Scene.Awaken(*raw);
    }
    return raw;
}

bool SceneObject::SendMessage(std::string_view name, std::string_view argument) {
    bool handled = false;
    // Indexing with a fresh size each time tolerates handlers that add components, and those are
    // visited too.
    for (std::size_t i = 0; i < m_Components.size(); ++i) {
        Component& component = *m_Components[i];
        if (!component.IsDestroyed() && component.OnMessage(name, argument)) {
            handled = true;
        }
    }
    return handled;
}

}  // namespace Engine
