#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Transform.hpp"

namespace Engine {

class Scene;

// A node of the scene tree: name, tag, activation, transform, children and components.
// Created and destroyed through its Scene; destruction takes effect at the end of the frame.
class SceneObject final : public Object {
  public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;

    const std::string& Name() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    const std::string& Tag() const { return m_Tag; }
    void SetTag(std::string tag) { m_Tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_Tag == tag; }
    // "Root/Child/Leaf", for messages.
    std::string Path() const;

    Scene& GetScene() const { return m_Scene; }
    Transform& GetTransform() { return m_Transform; }
    const Transform& GetTransform() const { return m_Transform; }

    // Hierarchy.
    SceneObject* Parent() const { return m_Parent; }
    // Move under a new parent (null: a root); by default the world pose is kept.
    void SetParent(SceneObject* parent, bool keepWorldPose = true);
    std::size_t ChildCount() const { return m_Children.size(); }
    SceneObject* Child(std::size_t index) const { return m_Children[index].get(); }
    // Room for `more` children beyond the room there is now, for children that come and go in
    // play (moving under this object then takes no heap).
    void ReserveChildren(std::size_t more) { m_Children.reserve(m_Children.capacity() + more); }
    // A new child, active unless told otherwise.
    SceneObject* CreateChild(std::string name);
    // The descendant at a path of child names ("Data/Border/Tip"); inactive ones are found too.
    SceneObject* Find(std::string_view path) const;
    bool IsChildOf(const SceneObject& ancestor) const;

    // Activation cascades: an object is active in the hierarchy when it and every ancestor is.
    bool ActiveSelf() const { return m_ActiveSelf; }
    bool ActiveInHierarchy() const { return m_ActiveInHierarchy; }
    void SetActive(bool active);
    bool IsDestroyed() const { return m_Destroyed; }
    // Survives loading another scene (no effect until scenes are swapped at run time).
    bool KeepOnLoad() const { return m_KeepOnLoad; }
    void SetKeepOnLoad(bool keep) { m_KeepOnLoad = keep; }

    // Components.
    Component* AddComponent(std::unique_ptr<Component> component);
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    std::size_t ComponentCount() const { return m_Components.size(); }
    Component* ComponentAt(std::size_t index) const { return m_Components[index].get(); }

    template <class T>
    T* GetComponent() const {
        for (const auto& component : m_Components) {
            if (auto* found = dynamic_cast<T*>(component.get()); found != nullptr) {
                return found;
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        CollectComponents<T>(found, false, true);
        return found;
    }
    // The same into a list the caller keeps (emptied first).
    template <class T>
    void GetComponents(std::vector<T*>& found) const {
        found.clear();
        CollectComponents<T>(found, false, true);
    }
    // This object's and its descendants' components, depth first; objects that are not active
    // in the hierarchy are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectComponents<T>(found, true, includeInactive, 1);
        return found.empty() ? nullptr : found.front();
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectComponents<T>(found, true, includeInactive);
        return found;
    }
    // The same into a list the caller keeps (emptied first), which takes no heap once it has
    // held as many.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& found, bool includeInactive = false) const {
        found.clear();
        CollectComponents<T>(found, true, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* object = this; object != nullptr; object = object->m_Parent) {
            if (T* found = object->GetComponent<T>(); found != nullptr) {
                return found;
            }
        }
        return nullptr;
    }

    // Call OnMessage(name, argument) on every component; true when at least one handled it.
    bool SendMessage(std::string_view name, std::string_view argument = {});

  private:
    friend class Scene;
    friend class Component;

    template <class T>
    void CollectComponents(std::vector<T*>& found, bool recurse, bool includeInactive,
                           std::size_t limit = 0) const {
        if (!includeInactive && recurse && !m_ActiveInHierarchy) {
            return;
        }
        for (const auto& component : m_Components) {
            if (auto* match = dynamic_cast<T*>(component.get()); match != nullptr) {
                found.push_back(match);
                if (limit != 0 && found.size() >= limit) {
                    return;
                }
            }
        }
        if (recurse) {
            for (const auto& child : m_Children) {
                child->CollectComponents<T>(found, true, includeInactive, limit);
                if (limit != 0 && found.size() >= limit) {
                    return;
                }
            }
        }
    }

    Scene& m_Scene;
    std::string m_Name;
    std::string m_Tag = "Untagged";
    Transform m_Transform;
    SceneObject* m_Parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> m_Children;
    std::vector<std::unique_ptr<Component>> m_Components;
    bool m_ActiveSelf = true;
    bool m_ActiveInHierarchy = false;
    bool m_Destroyed = false;
    bool m_KeepOnLoad = false;
    // Built but not yet handed to the scene (a template being instantiated): never active.
    bool m_Detached = true;
};

}  // namespace Engine
