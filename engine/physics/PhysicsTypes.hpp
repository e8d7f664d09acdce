#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Object.hpp"

namespace Engine {

class PhysicsWorld;

inline const glm::vec3 kDefaultGravity{0.0f, -9.81f, 0.0f};

// A body of a physics server: slot index and generation, so a stale handle finds nothing.
// Index 0 is never used, so a default handle is "no body".
struct BodyHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool Valid() const { return index != 0; }
    friend bool operator==(BodyHandle, BodyHandle) = default;
};

// How a body takes part in the simulation.
enum class BodyType : int32_t {
    // Never moves by itself; code may move it.
    Static = 0,
    // Moved by forces, gravity and contacts.
    Dynamic = 1,
    // Moved only by code, but pushes dynamic bodies out of its way.
    Kinematic = 2,
    // Reports overlaps and never pushes anything.
    Trigger = 3,
};

// How AddForce and AddTorque read their vector.
enum class ForceMode : int32_t {
    // A force in newtons (torque in newton-metres), spread over the next fixed step.
    Force = 0,
    // An instant change of momentum: velocity changes by the vector over the mass.
    Impulse = 1,
    // An instant change of velocity, whatever the mass.
    VelocityChange = 2,
    // An acceleration over the next fixed step, whatever the mass.
    Acceleration = 3,
};

// World axes a body may not move along or turn about. Content writes the sum of the bits.
enum class AxisLock : uint32_t {
    None = 0,
    PositionX = 1,
    PositionY = 2,
    PositionZ = 4,
    RotationX = 8,
    RotationY = 16,
    RotationZ = 32,
    Position = 7,
    Rotation = 56,
    All = 63,
};

constexpr AxisLock operator|(AxisLock a, AxisLock b) {
    return static_cast<AxisLock>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr AxisLock operator&(AxisLock a, AxisLock b) {
    return static_cast<AxisLock>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
// Whether every bit of `part` is set in `locks`.
constexpr bool HasLock(AxisLock locks, AxisLock part) {
    return (locks & part) == part;
}

// One box of a body's shape, placed in the body's own frame (its object's origin, unscaled).
struct BoxShape {
    glm::vec3 halfExtents{0.5f};
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// What a new body is.
struct BodyDesc {
    BodyType type = BodyType::Static;
    // The scene object the body stands for; contacts are reported to it.
    ObjectId owner;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    // For a trigger carried by a body: that body, which the trigger then never reports.
    BodyHandle carrier;
};

enum class PhysicsEventType : int32_t { ContactBegin, ContactEnd, TriggerEnter, TriggerExit };

// A pair of bodies that began or stopped touching (or overlapping, for triggers).
struct PhysicsEvent {
    PhysicsEventType type = PhysicsEventType::ContactBegin;
    BodyHandle bodyA;
    BodyHandle bodyB;
    ObjectId ownerA;
    ObjectId ownerB;
    // World-space contact points at the beginning of a contact; empty otherwise.
    std::vector<glm::vec3> points;
    // Velocity of A relative to B just before the step that found the contact.
    glm::vec3 relativeVelocity{0.0f};
};

// What the PhysicsWorld keeps in a component that owns a body: the body, and the pose and scale
// last exchanged with it, so that code moving or rescaling the object is noticed.
struct BodyLink {
    // Set while the component is registered with a world (even when it owns no body itself).
    PhysicsWorld* world = nullptr;
    BodyHandle body;
    glm::vec3 syncedPosition{0.0f};
    glm::quat syncedRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 builtScale{1.0f};
};

}  // namespace Engine
