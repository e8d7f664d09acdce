#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/physics/PhysicsTypes.hpp"

namespace Engine {

// The rigid-body simulation behind the scene's physics components: a flat list of operations
// on bodies by handle. Poses are those of the body's object (its origin, not its centre of
// mass). A handle stays valid until BodyDestroy; operations on a stale handle do nothing and
// queries answer zero. Main thread only.
class PhysicsServer {
  public:
    virtual ~PhysicsServer() = default;

    // ---- World ----

    virtual void SetGravity(const glm::vec3& gravity) = 0;
    virtual glm::vec3 Gravity() const = 0;
    // Advance the world by one fixed step: drag, forces, gravity, contacts, locks, sleep.
    virtual void Step(float seconds) = 0;
    // Pairs that began or stopped touching since the previous step, ordered by the creation
    // order of the bodies, so the same scene reports them in the same order every run. Pairs
    // broken by BodyDestroy are reported here too, after the step that follows.
    virtual const std::vector<PhysicsEvent>& Events() const = 0;
    // Forget what the simulation keeps from earlier steps (contact caches, the order pairs were
    // found in, the broad phase's tree, sleep: every dynamic body wakes) and take the bodies up
    // again in an order given by where they are, so that the steps that follow depend only on
    // the bodies' present state, not on how the world came to it. Touching pairs stay touching
    // (no events).
    virtual void ForgetHistory() = 0;

    // ---- Bodies ----

    virtual BodyHandle BodyCreate(const BodyDesc& desc) = 0;
    virtual void BodyDestroy(BodyHandle body) = 0;
    // Switch between Dynamic and Kinematic (other changes of type are refused).
    virtual void BodySetType(BodyHandle body, BodyType type) = 0;
    virtual BodyType BodyGetType(BodyHandle body) const = 0;
    // Replace the body's boxes; mass properties follow.
    virtual void BodySetShapes(BodyHandle body, std::span<const BoxShape> shapes) = 0;

    // ---- Pose ----

    // Teleport: the body is placed there with its velocity kept, and woken.
    virtual void BodySetPose(BodyHandle body, const glm::vec3& position,
                             const glm::quat& rotation) = 0;
    // Move a kinematic body there during the next step, pushing what is in the way.
    virtual void BodyMoveKinematic(BodyHandle body, const glm::vec3& position,
                                   const glm::quat& rotation) = 0;
    virtual glm::vec3 BodyGetPosition(BodyHandle body) const = 0;
    virtual glm::quat BodyGetRotation(BodyHandle body) const = 0;

    // ---- Mass and motion ----

    virtual void BodySetMass(BodyHandle body, float mass) = 0;
    // The centre of mass in the body's frame; by default the volume-weighted centre of its
    // boxes. ResetCenterOfMass returns to that default.
    virtual void BodySetCenterOfMass(BodyHandle body, const glm::vec3& local) = 0;
    virtual void BodyResetCenterOfMass(BodyHandle body) = 0;
    virtual glm::vec3 BodyGetCenterOfMass(BodyHandle body) const = 0;
    // Each step velocity is multiplied by 1 / (1 + drag × step), angular velocity likewise.
    virtual void BodySetDrag(BodyHandle body, float linear, float angular) = 0;
    virtual void BodySetGravityEnabled(BodyHandle body, bool enabled) = 0;
    // Locked axes keep their current value exactly until the body is teleported.
    virtual void BodySetLocks(BodyHandle body, AxisLock locks) = 0;
    virtual void BodySetLinearVelocity(BodyHandle body, const glm::vec3& velocity) = 0;
    virtual glm::vec3 BodyGetLinearVelocity(BodyHandle body) const = 0;
    // Radians per second about world axes.
    virtual void BodySetAngularVelocity(BodyHandle body, const glm::vec3& velocity) = 0;
    virtual glm::vec3 BodyGetAngularVelocity(BodyHandle body) const = 0;
    // Push through the centre of mass; wakes the body.
    virtual void BodyApplyForce(BodyHandle body, const glm::vec3& force, ForceMode mode) = 0;
    // Push at a world point: the push through the centre of mass plus the turn it causes.
    virtual void BodyApplyForceAtPosition(BodyHandle body, const glm::vec3& force,
                                          const glm::vec3& point, ForceMode mode) = 0;
    virtual void BodyApplyTorque(BodyHandle body, const glm::vec3& torque, ForceMode mode) = 0;
    // The point of the body's boxes nearest to a world point (the point itself when inside).
    virtual glm::vec3 BodyClosestPoint(BodyHandle body, const glm::vec3& point) const = 0;

    // ---- Sleep ----

    // A sleeping body stands still and costs nothing until something wakes it.
    virtual void BodySleep(BodyHandle body) = 0;
    virtual void BodyWakeUp(BodyHandle body) = 0;
    virtual bool BodyIsSleeping(BodyHandle body) const = 0;
};

// The server registered under a name: "bullet" (the real simulation) or "null" (bodies keep
// what they are given and nothing moves). An unknown name is logged and gives the null one.
std::unique_ptr<PhysicsServer> CreatePhysicsServer(std::string_view name);

}  // namespace Engine
