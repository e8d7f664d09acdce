/*
 * Keeps a body's settings in the component and passes them on to the physics server while a
 * PhysicsWorld holds the body. Enabling first brings the stored values into range and then
 * attaches to the scene's world; from then on Server() finds the server through the link that the
 * world keeps. Setters store the new value, checked where it can be out of range, and then forward
 * it, while the motion getters ask the server first and fall back on the stored value or the
 * transform. MovePosition and MoveRotation instead leave a target for the next fixed step.
 * Disabling detaches the body and clears its velocities and targets.
 */
#include "engine/physics/RigidBody.hpp"

#include <cmath>

#include "engine/physics/PhysicsChecks.hpp"
#include "engine/physics/PhysicsServer.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine {

namespace {
constexpr const char* kType = "RigidBody";
constexpr float kDefaultMass = 1.0f;
}  // namespace

// Built on the first call and shared by later ones. The centre of mass, the velocities and the
// sleep flag are not listed, so they start from the defaults in the class.
const FieldList<RigidBody>& RigidBody::Fields() {
    static const FieldList<RigidBody> fields =
        FieldList<RigidBody>()
            .Field("m_Mass", &RigidBody::m_Mass)
            .Field("m_Drag", &RigidBody::m_Drag)
            .Field("m_AngularDrag", &RigidBody::m_AngularDrag)
            .Field("m_UseGravity", &RigidBody::m_UseGravity)
            .Field("m_IsKinematic", &RigidBody::m_IsKinematic)
            .Field("m_Locks", &RigidBody::m_Locks);
    return fields;
}

// Null before the body is attached and in a scene without a PhysicsWorld. Callers test the result
// before they use m_Link.body, which means nothing without a world.
PhysicsServer* RigidBody::Server() const {
    return m_Link.world != nullptr ? &m_Link.world->Server() : nullptr;
}

bool RigidBody::CheckFinite(const glm::vec3& value, const char* what) const {
    if (PhysicsChecks::IsFinite(value)) {
        return true;
    }
    PhysicsChecks::Report(
        *this, kType,
        std::string(what) + " " + PhysicsChecks::Describe(value) + " is not finite; ignored");
    return false;
}

// Infinity, NaN and negative values are reported and become 0, so -0.5 gives 0 while 0 itself
// passes without a report.
float RigidBody::CheckedDrag(float drag, const char* name) const {
    if (std::isfinite(drag) && drag >= 0.0f) {
        return drag;
    }
    PhysicsChecks::Report(*this, kType,
                          std::string(name) + " " + PhysicsChecks::Describe(drag) +
                              " is not a number of at least 0; using 0");
    return 0.0f;
}

// Checks the stored members, not arguments, so a value has to be assigned before the call. NaN
// fails the finite test and a mass of 0 fails the second, and both end as a mass of 1.
void RigidBody::Validate() {
    if (!(std::isfinite(m_Mass) && m_Mass > 0.0f)) {
        PhysicsChecks::Report(
            *this, kType,
            "mass " + PhysicsChecks::Describe(m_Mass) + " is not a positive number; using 1");
        m_Mass = kDefaultMass;
    }
    m_Drag = CheckedDrag(m_Drag, "drag");
    m_AngularDrag = CheckedDrag(m_AngularDrag, "angular drag");
    // Drops bits outside the known axes.
    m_Locks = m_Locks & AxisLock::All;
}

void RigidBody::OnEnable() {
    // Must come before Attach, so that the world takes over values already in range.
    Validate();
    if (auto* world = GetScene().GetSystem<PhysicsWorld>()) {
        world->Attach(*this);
    }
}

void RigidBody::OnDisable() {
    if (m_Link.world != nullptr) {
        m_Link.world->Detach(*this);
    }
    // A body that comes back (a pooled object) starts at rest.
    m_Velocity = glm::vec3(0.0f);
    m_AngularVelocity = glm::vec3(0.0f);
    // A target set before the body was disabled must not move it when it comes back.
    m_PendingPosition.reset();
    m_PendingRotation.reset();
}

// ---- Settings ----

void RigidBody::SetMass(float mass) {
    m_Mass = mass;
    // Replaces a bad mass in m_Mass, which is why the member and not the argument goes to the
    // server: SetMass(-2) reports an error and sends 1.
    Validate();
    if (PhysicsServer* server = Server()) {
        server->BodySetMass(m_Link.body, m_Mass);
    }
}

void RigidBody::SetDrag(float drag) {
    m_Drag = CheckedDrag(drag, "drag");
    if (PhysicsServer* server = Server()) {
        // The server takes both drags in one call, so the unchanged one is sent along.
        server->BodySetDrag(m_Link.body, m_Drag, m_AngularDrag);
    }
}

void RigidBody::SetAngularDrag(float drag) {
    m_AngularDrag = CheckedDrag(drag, "angular drag");
    if (PhysicsServer* server = Server()) {
        server->BodySetDrag(m_Link.body, m_Drag, m_AngularDrag);
    }
}

void RigidBody::SetUseGravity(bool use) {
    m_UseGravity = use;
    if (PhysicsServer* server = Server()) {
        server->BodySetGravityEnabled(m_Link.body, use);
    }
}

void RigidBody::SetIsKinematic(bool kinematic) {
    m_IsKinematic = kinematic;
    if (PhysicsServer* server = Server()) {
        server->BodySetType(m_Link.body, kinematic ? BodyType::Kinematic : BodyType::Dynamic);
    }
}

void RigidBody::SetLocks(AxisLock locks) {
    m_Locks = locks & AxisLock::All;
    if (PhysicsServer* server = Server()) {
        server->BodySetLocks(m_Link.body, m_Locks);
    }
}

// Without a server this is the centre set by code, or the origin: the centre of the colliders is
// worked out by the server alone.
glm::vec3 RigidBody::CenterOfMass() const {
    PhysicsServer* server = Server();
    return server != nullptr ? server->BodyGetCenterOfMass(m_Link.body) : m_CenterOfMass;
}

void RigidBody::SetCenterOfMass(const glm::vec3& local) {
    if (!CheckFinite(local, "centre of mass")) {
        return;
    }
    // The flag tells a chosen centre from the default one; the vector can't, since the origin is a
    // valid choice too.
    m_CustomCenterOfMass = true;
    m_CenterOfMass = local;
    if (PhysicsServer* server = Server()) {
        server->BodySetCenterOfMass(m_Link.body, local);
    }
}

void RigidBody::ResetCenterOfMass() {
    m_CustomCenterOfMass = false;
    m_CenterOfMass = glm::vec3(0.0f);
    if (PhysicsServer* server = Server()) {
        server->BodyResetCenterOfMass(m_Link.body);
    }
}

// The local centre is turned with the body and then moved to its place. At (1, 0, 0), turned 90°
// about Y, a local centre of (0, 0, 1) lies at (2, 0, 0).
glm::vec3 RigidBody::WorldCenterOfMass() const {
    return Position() + Rotation() * CenterOfMass();
}

// ---- Motion ----

glm::vec3 RigidBody::Velocity() const {
    PhysicsServer* server = Server();
    // While a server runs the body, m_Velocity still holds the last value set by code and not the
    // current speed, so the server's answer goes first.
    return server != nullptr ? server->BodyGetLinearVelocity(m_Link.body) : m_Velocity;
}

void RigidBody::SetVelocity(const glm::vec3& velocity) {
    if (!CheckFinite(velocity, "velocity")) {
        return;
    }
    m_Velocity = velocity;
    if (PhysicsServer* server = Server()) {
        server->BodySetLinearVelocity(m_Link.body, velocity);
    }
}

glm::vec3 RigidBody::AngularVelocity() const {
    PhysicsServer* server = Server();
    return server != nullptr ? server->BodyGetAngularVelocity(m_Link.body) : m_AngularVelocity;
}

void RigidBody::SetAngularVelocity(const glm::vec3& velocity) {
    if (!CheckFinite(velocity, "angular velocity")) {
        return;
    }
    m_AngularVelocity = velocity;
    if (PhysicsServer* server = Server()) {
        server->BodySetAngularVelocity(m_Link.body, velocity);
    }
}

glm::vec3 RigidBody::Position() const {
    PhysicsServer* server = Server();
    return server != nullptr ? server->BodyGetPosition(m_Link.body) : GetTransform().Position();
}

void RigidBody::SetPosition(const glm::vec3& position) {
    if (!CheckFinite(position, "position")) {
        return;
    }
    Transform& transform = GetTransform();
    transform.SetPosition(position);
    if (PhysicsServer* server = Server()) {
        // The body's own rotation is passed back in, so that only the position changes.
        server->BodySetPose(m_Link.body, position, server->BodyGetRotation(m_Link.body));
        // Read back from the transform instead of copied from the argument, so the link holds what
        // the transform itself reports.
        m_Link.syncedPosition = transform.Position();
    }
}

glm::quat RigidBody::Rotation() const {
    PhysicsServer* server = Server();
    return server != nullptr ? server->BodyGetRotation(m_Link.body) : GetTransform().Rotation();
}

void RigidBody::SetRotation(const glm::quat& rotation) {
    if (!PhysicsChecks::IsFinite(rotation)) {
        PhysicsChecks::Report(*this, kType, "rotation is not finite; ignored");
        return;
    }
    Transform& transform = GetTransform();
    transform.SetRotation(rotation);
    if (PhysicsServer* server = Server()) {
        // The body gets a unit quaternion, whatever length the caller's has; the position stays
        // the body's own.
        server->BodySetPose(m_Link.body, server->BodyGetPosition(m_Link.body),
                            glm::normalize(rotation));
        m_Link.syncedRotation = transform.Rotation();
    }
}

// With a server the target waits in m_PendingPosition, and a second call before it is used
// replaces the first. Without one there is no step to wait for, so the object is placed at once.
void RigidBody::MovePosition(const glm::vec3& position) {
    if (!CheckFinite(position, "target position")) {
        return;
    }
    if (Server() != nullptr) {
        m_PendingPosition = position;
    } else {
        GetTransform().SetPosition(position);
    }
}

void RigidBody::MoveRotation(const glm::quat& rotation) {
    if (!PhysicsChecks::IsFinite(rotation)) {
        PhysicsChecks::Report(*this, kType, "target rotation is not finite; ignored");
        return;
    }
    if (Server() != nullptr) {
        m_PendingRotation = glm::normalize(rotation);
    } else {
        GetTransform().SetRotation(rotation);
    }
}

// Without a server the push is dropped, not kept for later. The same holds for torques, pushes at
// a point and explosions.
void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (!CheckFinite(force, "force")) {
        return;
    }
    if (PhysicsServer* server = Server()) {
        server->BodyApplyForce(m_Link.body, force, mode);
    }
}

void RigidBody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (!CheckFinite(torque, "torque")) {
        return;
    }
    if (PhysicsServer* server = Server()) {
        server->BodyApplyTorque(m_Link.body, torque, mode);
    }
}

void RigidBody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& position,
                                   ForceMode mode) {
    if (!CheckFinite(force, "force") || !CheckFinite(position, "force position")) {
        return;
    }
    if (PhysicsServer* server = Server()) {
        server->BodyApplyForceAtPosition(m_Link.body, force, position, mode);
    }
}

// Example: strength 100, radius 10 and a nearest point 2 away give a falloff of 0.8, a push of 80.
// With the explosion at the origin, a modifier of 2 and the centre of mass at (3, 2, 0), the line
// is (3, 4, 0), its direction (0.6, 0.8, 0) and the push (48, 64, 0).
void RigidBody::AddExplosionForce(float strength, const glm::vec3& center, float radius,
                                  float upwardsModifier, ForceMode mode) {
    if (!std::isfinite(strength) || !std::isfinite(radius) || radius < 0.0f ||
        !std::isfinite(upwardsModifier) || !CheckFinite(center, "explosion centre")) {
        PhysicsChecks::Report(*this, kType,
                              "explosion of strength " + PhysicsChecks::Describe(strength) +
                                  " and radius " + PhysicsChecks::Describe(radius) +
                                  " is not usable; ignored");
        return;
    }
    PhysicsServer* server = Server();
    if (server == nullptr) {
        return;
    }
    float distance = glm::length(server->BodyClosestPoint(m_Link.body, center) - center);
    // A radius of 0 skips this cut-off and, below, the division by the radius.
    if (radius > 0.0f && distance > radius) {
        return;
    }
    float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
    glm::vec3 direction = WorldCenterOfMass() - (center - glm::vec3(0.0f, upwardsModifier, 0.0f));
    float length = glm::length(direction);
    // An explosion practically at the centre of mass has no usable direction and would divide by
    // almost zero, so the push goes straight up.
    direction = length > 1e-6f ? direction / length : glm::vec3(0.0f, 1.0f, 0.0f);
    server->BodyApplyForce(m_Link.body, direction * (strength * falloff), mode);
}

// ---- Sleep ----

void RigidBody::Sleep() {
    if (PhysicsServer* server = Server()) {
        server->BodySleep(m_Link.body);
    } else {
        // With no server the flag stands in for its sleep state, and the velocities are cleared
        // because a sleeping body is at rest.
        m_Sleeping = true;
        m_Velocity = glm::vec3(0.0f);
        m_AngularVelocity = glm::vec3(0.0f);
    }
}

void RigidBody::WakeUp() {
    if (PhysicsServer* server = Server()) {
        server->BodyWakeUp(m_Link.body);
    } else {
        m_Sleeping = false;
    }
}

bool RigidBody::IsSleeping() const {
    PhysicsServer* server = Server();
    return server != nullptr ? server->BodyIsSleeping(m_Link.body) : m_Sleeping;
}

}  // namespace Engine
