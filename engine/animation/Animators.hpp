#pragma once

#include <vector>

#include "engine/scene/Object.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine {

class Component;
class Time;

// A component that the animation step advances once a frame (animators, camera paths).
class Animated {
  public:
    virtual ~Animated() = default;
    virtual void Advance(const Time& time) = 0;
};

// The scene service that advances animators and camera paths in the animation step of the
// frame (after the per-frame steps and tasks, beside the tweens), in the order they were
// enabled. Members join when enabled and leave when disabled. Main thread only.
class Animators final : public SceneSystem {
  public:
    SystemOrder Order() const override { return SystemOrder::Animators; }
    // The scene's animation service, added to the scene when it has none yet.
    static Animators& Of(Scene& scene);

    // One more member may join: room is made for it now, so that joining in play takes no heap.
    void Expect();
    // One that was expected is gone for good (its room is kept for the next one).
    void Forget();
    void Join(Component& component, Animated& animated);
    void Leave(const Component& component);
    void Animate(Scene& scene) override;

  private:
    struct Member {
        ObjectId id;
        Animated* animated = nullptr;
    };
    std::vector<Member> m_Members;
    std::size_t m_Expected = 0;
    bool m_Advancing = false;
};

}  // namespace Engine
