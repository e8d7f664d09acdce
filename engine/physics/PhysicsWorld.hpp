#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/physics/PhysicsServer.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine {

class BoxCollider;
class RigidBody;

// The scene's physics: owns a physics server chosen by name ("bullet" or "null") and steps it
// in every fixed step. Before the step, objects that code moved (and kinematic bodies) pass
// their pose to their bodies; after it, bodies pass theirs back to their objects; then every
// contact or trigger pair that began or ended is reported to the active components of both
// objects, in the order the bodies were created. RigidBody and BoxCollider components join the
// world of their scene when they become active: add the world before them.
class PhysicsWorld final : public SceneSystem {
  public:
    SystemOrder Order() const override { return SystemOrder::Physics; }
    explicit PhysicsWorld(std::string_view backend = "bullet");
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    PhysicsServer& Server() { return *m_Server; }
    const PhysicsServer& Server() const { return *m_Server; }

    void SetGravity(const glm::vec3& gravity) { m_Server->SetGravity(gravity); }
    glm::vec3 Gravity() const { return m_Server->Gravity(); }

    void FixedStep(Scene& scene) override;

    // After every fixed step, write the pose and velocities of each body on an object of this
    // name to stderr as the bits of their floats, one line a body ("" stops it), so that two
    // builds' runs can be compared step by step. SKARDEN_TRACE_BODY names one from the start.
    void TraceBody(std::string name) { m_TracedName = std::move(name); }

  private:
    friend class RigidBody;
    friend class BoxCollider;

    void Attach(RigidBody& body);
    void Detach(RigidBody& body);
    void Attach(BoxCollider& collider);
    void Detach(BoxCollider& collider);
    // The collider's size, centre or trigger flag changed.
    void Refresh(BoxCollider& collider);

    RigidBody* CarrierOf(const BoxCollider& collider) const;
    // Give every collider at or below the object to the body it now belongs to; bodies whose
    // boxes changed are added to `reshape`.
    void Reattach(const SceneObject& root, std::vector<RigidBody*>& reshape);
    // Take the collider out of the world: its own body goes, its carrier needs a new shape.
    void Release(BoxCollider& collider, std::vector<RigidBody*>& reshape);
    // Put the collider into its carrier's shape, or give it a body of its own.
    void Place(BoxCollider& collider, std::vector<RigidBody*>& reshape);
    void Reshape(std::vector<RigidBody*>& bodies);
    void BuildShapes(RigidBody& body);
    void BuildOwnShape(BoxCollider& collider);
    // The collider's box in the frame of the given object's transform.
    BoxShape BoxOf(const BoxCollider& collider, const SceneObject& frame) const;

    void PushPoses();
    void PullPoses();
    void Deliver(const PhysicsEvent& event);
    void TraceBodies(const Scene& scene) const;

    std::unique_ptr<PhysicsServer> m_Server;
    // In the order they joined, which fixes the order of the per-step passes.
    std::vector<RigidBody*> m_Bodies;
    std::vector<BoxCollider*> m_Colliders;
    // Lists kept from one use to the next, so that a collider's new box takes no heap: the
    // bodies a refresh reshapes, and the boxes of a body's shape.
    std::vector<RigidBody*> m_Reshape;
    std::vector<BoxShape> m_Shapes;
    std::string m_TracedName;
};

}  // namespace Engine
