#pragma once

#include <optional>

#include "engine/assets/FieldCodec.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

class PhysicsServer;

// A body that gravity, forces and contacts move. The BoxColliders on its object and on
// descendants without a RigidBody of their own are its shape. The component keeps its own
// settings and forwards them to the scene's PhysicsWorld while it is active, so game logic
// reads the same with any backend; with no PhysicsWorld in the scene nothing moves and the
// velocities set are simply kept. Add the PhysicsWorld before the objects that use it.
class RigidBody final : public Component {
  public:
    static const FieldList<RigidBody>& Fields();

    // ---- Settings ----

    float Mass() const { return m_Mass; }
    // A mass that is not a positive number is an error; the body then weighs 1.
    void SetMass(float mass);
    // Linear drag: each fixed step velocity × 1 / (1 + drag × step). Negative is an error (0).
    float Drag() const { return m_Drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool UseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool use);
    // A kinematic body is moved only by code (transform, MovePosition) and pushes others.
    bool IsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    // Locked world axes stay exactly where they are when locked (or teleported to).
    AxisLock Locks() const { return m_Locks; }
    void SetLocks(AxisLock locks);
    // In the object's frame; by default the volume-weighted centre of the colliders.
    glm::vec3 CenterOfMass() const;
    void SetCenterOfMass(const glm::vec3& local);
    void ResetCenterOfMass();
    glm::vec3 WorldCenterOfMass() const;

    // ---- Motion ----

    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& velocity);
    // Radians per second about world axes.
    glm::vec3 AngularVelocity() const;
    void SetAngularVelocity(const glm::vec3& velocity);
    // The body's pose; setting it teleports the body and its object at once.
    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& position);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& rotation);
    // Move there in the next fixed step: a kinematic body sweeps there and pushes what is in
    // the way, a dynamic one is placed there.
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // A push at a world point: the push itself plus the turn it causes about the centre of mass.
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position,
                            ForceMode mode = ForceMode::Force);
    // A push away from an explosion at `center`: strength × (1 − d / radius), d being the
    // distance from the centre to the nearest point of the body (full strength at any distance
    // when radius is 0, nothing beyond the radius), along the line from the centre lowered by
    // upwardsModifier to the centre of mass, so a positive modifier throws the body up.
    void AddExplosionForce(float strength, const glm::vec3& center, float radius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    // ---- Sleep ----

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;

    // The server while the component is registered with a world, or null.
    PhysicsServer* Server() const;
    // Bring content-configured values into range (with an error for each bad one).
    void Validate();
    float CheckedDrag(float drag, const char* name) const;
    bool CheckFinite(const glm::vec3& value, const char* what) const;

    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    AxisLock m_Locks = AxisLock::None;
    bool m_CustomCenterOfMass = false;
    glm::vec3 m_CenterOfMass{0.0f};
    // Kept here only while no world simulates the body.
    glm::vec3 m_Velocity{0.0f};
    glm::vec3 m_AngularVelocity{0.0f};
    bool m_Sleeping = false;

    // Kept by the PhysicsWorld.
    BodyLink m_Link;
    std::optional<glm::vec3> m_PendingPosition;
    std::optional<glm::quat> m_PendingRotation;
    bool m_SleptBeforeStep = false;
    bool m_MovedThisStep = false;
};

}  // namespace Engine
