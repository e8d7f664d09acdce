#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/SceneObject.hpp"
#include "engine/scene/TaskScheduler.hpp"
#include "engine/scene/Time.hpp"

namespace Engine {

class Scene;

// A service that takes part in the frame (input, physics, tweens, drawing). Every service has
// a form that needs no window or device, so a scene runs the same way headless and in a window.
// Where a service steps within every phase of the frame, lowest first (services of one order
// step in the order they were added). Stated here, in one list, so that the order never
// depends on which service some content happened to create first.
enum class SystemOrder : int {
    Input = 0,       // reads the frame's keys, pointer and controllers
    Controls = 10,   // game controls that act on this frame's keys (pause)
    Physics = 20,    // the rigid-body world
    Tweens = 30,     // tweens, also those running in fixed steps
    Animators = 40,  // animators and camera paths
    Audio = 50,      // the sound clock and the listener
    Overlay = 60,    // texts written over the picture each frame
    Renderer = 70,   // the picture
    Ui = 80,         // pointer routing and the UI's sprites
    Net = 90,        // HTTP completions
};

class SceneSystem {
  public:
    virtual ~SceneSystem() = default;
    virtual SystemOrder Order() const = 0;
    // Before anything else in the frame: input is read here.
    virtual void BeginFrame(Scene&) {}
    // After the components' fixed steps: the physics world steps and reports contacts here.
    virtual void FixedStep(Scene&) {}
    // After the per-frame steps and the tasks: tweens and animators advance here.
    virtual void Animate(Scene&) {}
    // After the late steps.
    virtual void Draw(Scene&) {}
};

// One running world: the object tree, its clocks, its tasks and its services, stepped one
// frame at a time by Frame(). Main thread only.
class Scene {
  public:
    // At most this many fixed steps run in one frame; the rest of the backlog is dropped.
    static constexpr int kMaxFixedStepsPerFrame = 17;

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene that global helpers (framework singletons, the dispatcher) act on: the first
    // one created, or the last one made current.
    static Scene* Current();
    void MakeCurrent();

    // A new active root object, or a child of the given parent.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // Take over a built tree as a new root (or child) and activate it if its root is active.
    SceneObject* Adopt(std::unique_ptr<SceneObject> object, SceneObject* parent = nullptr);
    // Destruction is deferred to the end of the frame; until then the object still answers.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // Destroy everything now (as at the end of a frame), running the steps of every component.
    void Clear();

    std::size_t RootCount() const { return m_Roots.size(); }
    SceneObject* Root(std::size_t index) const { return m_Roots[index].get(); }
    // The first object with the name, depth first over the roots.
    SceneObject* FindObject(std::string_view name, bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> found;
        for (const auto& root : m_Roots) {
            if (includeInactive || root->ActiveInHierarchy()) {
                auto part = root->GetComponentsInChildren<T>(includeInactive);
                found.insert(found.end(), part.begin(), part.end());
            }
        }
        return found;
    }

    Time& GetTime() { return m_Time; }
    const Time& GetTime() const { return m_Time; }
    TaskScheduler& Tasks() { return m_Tasks; }

    // Services are owned by the scene and step by their Order(). One added while a phase runs
    // (a service made on first use) joins from the next phase on.
    template <class S, class... Args>
    S& AddSystem(Args&&... args) {
        auto system = std::make_unique<S>(std::forward<Args>(args)...);
        S& reference = *system;
        m_NewSystems.push_back(std::move(system));
        m_FoundSystems.clear();
        return reference;
    }
    // The first service that is an S (by order, then those still joining), or null. Asked
    // many times a frame, so each type's answer is kept until a service is added.
    template <class S>
    S* GetSystem() const {
        const std::size_t type = SystemTypeIndex<S>();
        if (type < m_FoundSystems.size() && m_FoundSystems[type].known) {
            return static_cast<S*>(m_FoundSystems[type].system);
        }
        return static_cast<S*>(FindSystem(
            type, [](SceneSystem& system) -> void* { return dynamic_cast<S*>(&system); }));
    }

    // Tell every running component that the app went to the background or came back (see
    // Component::OnApplicationPause); nothing when it is there already.
    void SetApplicationPaused(bool paused);
    bool ApplicationPaused() const { return m_ApplicationPaused; }

    // Run one frame that took the given real seconds. The order, in full:
    // input → first-run steps → fixed steps (components, then physics) → first-run steps of
    // components enabled meanwhile → per-frame steps → tasks → tweens and animators →
    // late steps → drawing → end-of-frame tasks → deferred destruction.
    void Frame(float unscaledDeltaTime);

  private:
    friend class SceneObject;
    friend class Component;

    void Register(Component& component);
    void Awaken(Component& component);
    void Enable(Component& component);
    void Disable(Component& component);
    void Activate(SceneObject& object);
    void Deactivate(SceneObject& object);
    void MarkDestroyed(SceneObject& object);
    // Bring the component's bits in m_Passes up to date with its flags.
    void UpdateStepping(const Component& component);
    // Place the services added since the last phase by their order.
    void JoinNewSystems();
    void RunPendingStarts();
    void RunFixedSteps();
    void ProcessDestruction();
    // The passes over components, each with its own bits in m_Passes.
    enum Pass : std::uint8_t {
        kFixedStepPass = 0,
        kFramePass = 1,
        kLateFramePass = 2,
        kAnyPass = 3,
        kPassCount = 4,
    };
    template <class Step>
    void ForEachLiveComponent(Pass pass, Step step);
    std::vector<std::unique_ptr<SceneObject>>& SiblingsOf(SceneObject* parent);
    // A small number for each type of service asked for, in the order first asked.
    static std::size_t NextSystemTypeIndex();
    template <class S>
    static std::size_t SystemTypeIndex() {
        static const std::size_t index = NextSystemTypeIndex();
        return index;
    }
    // Look the services over for a type (cast: an S* as void*) and keep the answer.
    void* FindSystem(std::size_t type, void* (*cast)(SceneSystem&)) const;

    Time m_Time;
    std::vector<std::unique_ptr<SceneSystem>> m_Systems;
    std::vector<std::unique_ptr<SceneSystem>> m_NewSystems;
    // GetSystem's answers by type index: the service as the type asked for, or null.
    struct FoundSystem {
        void* system = nullptr;
        bool known = false;
    };
    mutable std::vector<FoundSystem> m_FoundSystems;
    TaskScheduler m_Tasks;
    std::vector<std::unique_ptr<SceneObject>> m_Roots;
    // Every component in creation order, for the per-frame steps.
    std::vector<Component*> m_Components;
    // For each pass, one bit per entry of m_Components: whether the pass visits it; none
    // unless it is live, started and not destroyed, and none of the steps its type leaves
    // empty. A frame's passes scan these words, 64 components at a time, instead of visiting
    // every component, most of which sit in parked objects or have nothing to do in that pass.
    std::array<std::vector<std::uint64_t>, kPassCount> m_Passes;
    std::vector<ObjectId> m_PendingStart;
    std::vector<Component*> m_StartBatch;
    std::vector<ObjectId> m_PendingObjects;
    std::vector<ObjectId> m_PendingComponents;
    bool m_Clearing = false;
    bool m_ApplicationPaused = false;
};

}  // namespace Engine
