#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/scene/Contact.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Task.hpp"

namespace Engine {

class SceneObject;
class Scene;
class Transform;

// Behaviour attached to one scene object. The engine calls the steps in this order:
// OnCreate (when added to an object active in the hierarchy, or when the object first becomes
// active), OnEnable, OnStart (once, before the first OnFixedStep/OnFrame), then every fixed step
// OnFixedStep, every frame OnFrame and OnLateFrame, OnDisable when the component or its object
// stops being active, and OnDestroy at the end of the frame it was destroyed in.
class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    SceneObject& Owner() const { return *m_Owner; }
    Transform& GetTransform() const;
    Scene& GetScene() const;

    bool Enabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    // Enabled, created and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return m_Destroyed; }

    // Start a frame-sliced task hosted by this component; its first step runs inside this call.
    // The task ends when the host's object is deactivated or destroyed.
    TaskHandle StartTask(Task task);
    void StopTask(TaskHandle handle);
    void StopAllTasks();

    // First-run steps run in ascending order of this value (creation order among equals), so a
    // bootstrap component can come before every other one.
    virtual int StartOrder() const { return 0; }

    // A named operation called from content (animation events, messages); true when handled.
    virtual bool OnMessage(std::string_view name, std::string_view argument);

    virtual void OnContactBegin(const Contact&) {}
    virtual void OnContactEnd(const Contact&) {}
    virtual void OnTriggerEnter(const Contact&) {}
    virtual void OnTriggerExit(const Contact&) {}
    // The app goes to the background (true: the window lost its focus or was minimised and
    // the app does not run in the background, or the program is about to end) or comes back
    // to the front (false). Told once per change.
    virtual void OnApplicationPause(bool) {}

  protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  private:
    friend class SceneObject;
    friend class Scene;

    // The steps of every fixed step and frame; override them (protected or private) where a
    // type has work there. Left as they are, their first call tells the scene that the type
    // has nothing to do in that step, so the frame's passes skip the component from then on;
    // they are private so that no override can call them and be taken for an empty step.
    virtual void OnFixedStep() { m_UnusedSteps |= kFixedStepUnused; }
    virtual void OnFrame() { m_UnusedSteps |= kFrameUnused; }
    virtual void OnLateFrame() { m_UnusedSteps |= kLateFrameUnused; }

    SceneObject* m_Owner = nullptr;
    bool m_Enabled = true;
    bool m_Created = false;
    bool m_Started = false;
    bool m_StartQueued = false;
    bool m_Destroyed = false;
    // Whether OnEnable ran without a matching OnDisable.
    bool m_Live = false;
    // The per-frame steps its type does not override, learnt as they are first called.
    enum : std::uint8_t {
        kFixedStepUnused = 1,
        kFrameUnused = 2,
        kLateFrameUnused = 4,
    };
    std::uint8_t m_UnusedSteps = 0;
    // Its place in the scene's list of components.
    std::size_t m_SceneSlot = 0;
};

}  // namespace Engine
