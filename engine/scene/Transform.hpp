#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

class SceneObject;

// Rotations from Euler angles in degrees, applied z, then x, then y. Axes: x right, y up,
// z forward, left-handed, positive angles clockwise looking along the axis from the origin,
// so Euler (-10, 0, 0) lifts the nose of something facing +z.
glm::quat EulerToQuaternion(const glm::vec3& degrees);
// The Euler angles of a rotation, each in [0, 360).
glm::vec3 QuaternionToEuler(const glm::quat& rotation);

// Position, rotation and scale of a scene object relative to its parent, and the same in world
// space computed through the parent chain. The world-space values are kept once computed and
// worked out again only after this object or one above it changed (or moved to another parent),
// from the same products in the same order, so a kept value is the very float a fresh one is.
class Transform {
  public:
    explicit Transform(SceneObject& owner) : m_Owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Owner() const { return m_Owner; }
    Transform* Parent() const;

    const glm::vec3& LocalPosition() const { return m_LocalPosition; }
    void SetLocalPosition(const glm::vec3& position);
    const glm::quat& LocalRotation() const { return m_LocalRotation; }
    void SetLocalRotation(const glm::quat& rotation);
    glm::vec3 LocalEulerAngles() const { return QuaternionToEuler(m_LocalRotation); }
    void SetLocalEulerAngles(const glm::vec3& degrees) {
        SetLocalRotation(EulerToQuaternion(degrees));
    }
    const glm::vec3& LocalScale() const { return m_LocalScale; }
    void SetLocalScale(const glm::vec3& scale);

    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& position);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& rotation);
    glm::vec3 EulerAngles() const { return QuaternionToEuler(Rotation()); }
    void SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuaternion(degrees)); }
    // The world scale, ignoring any skew that rotated parents with uneven scale introduce.
    glm::vec3 LossyScale() const;

    // Translation × rotation × scale, relative to the parent and in world space.
    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorld() const { return WorldMatrix(); }
    glm::mat4 WorldToLocal() const;

    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }

    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const { return Rotation() * local; }
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const {
        return glm::inverse(Rotation()) * world;
    }

    // Turn so that forward points at the target and up leans towards worldUp.
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
    // Move by a world-space offset.
    void Translate(const glm::vec3& offset) { SetPosition(Position() + offset); }
    // Turn by Euler degrees about the object's own axes.
    void Rotate(const glm::vec3& degrees) {
        SetLocalRotation(m_LocalRotation * EulerToQuaternion(degrees));
    }

    // The object was put under another parent: its world values (and those below) are stale.
    void ParentChanged() { Invalidate(); }

  private:
    // The world values kept, one bit each.
    enum Kept : uint8_t {
        kWorldMatrix = 1,
        kInverse = 2,
        kPosition = 4,
        kRotation = 8,
        kScale = 16,
    };

    const glm::mat4& WorldMatrix() const;
    // Drop the kept world values of this object and of everything below it. A value is only
    // ever kept when its parent keeps the value it came from, so a part of the tree that keeps
    // nothing has nothing kept below it, and the walk stops there.
    void Invalidate();

    SceneObject& m_Owner;
    glm::vec3 m_LocalPosition{0.0f};
    glm::quat m_LocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_LocalScale{1.0f};
    mutable uint8_t m_Kept = 0;
    mutable glm::vec3 m_Position{0.0f};
    mutable glm::quat m_Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 m_Scale{1.0f};
    mutable glm::mat4 m_WorldMatrix{1.0f};
    mutable glm::mat4 m_Inverse{1.0f};
};

}  // namespace Engine
