#include "engine/scene/Transform.hpp"

#include <cmath>
#include <cstring>

#include "engine/scene/SceneObject.hpp"

namespace Engine {

namespace {

constexpr float kDegrees = 57.29577951308232f;

float Wrap360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    // fmod of a value just below 0 can round to exactly 360.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

// glm::angleAxis, without the sine and cosine of a zero angle (most Euler angles have one or two
// axes at zero): sin(±0) is that zero and cos(±0) is 1, so the quaternion is the same bits.
glm::quat AxisTurn(float radians, const glm::vec3& axis) {
    const float half = radians * 0.5f;
    if (half == 0.0f) {
        return {1.0f, axis * half};
    }
    return {std::cos(half), axis * std::sin(half)};
}

}  // namespace

glm::quat EulerToQuaternion(const glm::vec3& degrees) {
    glm::quat x = AxisTurn(glm::radians(degrees.x), glm::vec3(1, 0, 0));
    glm::quat y = AxisTurn(glm::radians(degrees.y), glm::vec3(0, 1, 0));
    glm::quat z = AxisTurn(glm::radians(degrees.z), glm::vec3(0, 0, 1));
    return y * x * z;
}

glm::vec3 QuaternionToEuler(const glm::quat& rotation) {
    // M = Ry · Rx · Rz; glm matrices are indexed [column][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    float sinX = glm::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y;
    float z;
    if (std::abs(sinX) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: y and z turn about the same axis, so put it all in y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {Wrap360(x * kDegrees), Wrap360(y * kDegrees), Wrap360(z * kDegrees)};
}

Transform* Transform::Parent() const {
    SceneObject* parent = m_Owner.Parent();
    return parent != nullptr ? &parent->GetTransform() : nullptr;
}

namespace {

// Bit for bit: a value written again unchanged keeps what was worked out from it, and one that
// differs only in the sign of a zero does not.
template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

void Transform::Invalidate() {
    if (m_Kept == 0) {
        return;
    }
    m_Kept = 0;
    for (std::size_t i = 0; i < m_Owner.ChildCount(); ++i) {
        m_Owner.Child(i)->GetTransform().Invalidate();
    }
}

void Transform::SetLocalPosition(const glm::vec3& position) {
    if (!SameBits(position, m_LocalPosition)) {
        m_LocalPosition = position;
        Invalidate();
    }
}

void Transform::SetLocalRotation(const glm::quat& rotation) {
    const glm::quat normalized = glm::normalize(rotation);
    if (!SameBits(normalized, m_LocalRotation)) {
        m_LocalRotation = normalized;
        Invalidate();
    }
}

void Transform::SetLocalScale(const glm::vec3& scale) {
    if (!SameBits(scale, m_LocalScale)) {
        m_LocalScale = scale;
        Invalidate();
    }
}

glm::vec3 Transform::Position() const {
    if ((m_Kept & kPosition) == 0) {
        Transform* parent = Parent();
        m_Position = parent != nullptr ? parent->TransformPoint(m_LocalPosition) : m_LocalPosition;
        m_Kept |= kPosition;
    }
    return m_Position;
}

void Transform::SetPosition(const glm::vec3& position) {
    Transform* parent = Parent();
    SetLocalPosition(parent != nullptr ? parent->InverseTransformPoint(position) : position);
}

glm::quat Transform::Rotation() const {
    if ((m_Kept & kRotation) == 0) {
        Transform* parent = Parent();
        m_Rotation = parent != nullptr ? parent->Rotation() * m_LocalRotation : m_LocalRotation;
        m_Kept |= kRotation;
    }
    return m_Rotation;
}

void Transform::SetRotation(const glm::quat& rotation) {
    Transform* parent = Parent();
    SetLocalRotation(parent != nullptr ? glm::inverse(parent->Rotation()) * rotation : rotation);
}

glm::vec3 Transform::LossyScale() const {
    if ((m_Kept & kScale) == 0) {
        Transform* parent = Parent();
        m_Scale = parent != nullptr ? parent->LossyScale() * m_LocalScale : m_LocalScale;
        m_Kept |= kScale;
    }
    return m_Scale;
}

glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 matrix = glm::mat4_cast(m_LocalRotation);
    matrix[0] *= m_LocalScale.x;
    matrix[1] *= m_LocalScale.y;
    matrix[2] *= m_LocalScale.z;
    matrix[3] = glm::vec4(m_LocalPosition, 1.0f);
    return matrix;
}

const glm::mat4& Transform::WorldMatrix() const {
    if ((m_Kept & kWorldMatrix) == 0) {
        Transform* parent = Parent();
        m_WorldMatrix = parent != nullptr ? parent->WorldMatrix() * LocalMatrix() : LocalMatrix();
        m_Kept |= kWorldMatrix;
    }
    return m_WorldMatrix;
}

glm::mat4 Transform::WorldToLocal() const {
    if ((m_Kept & kInverse) == 0) {
        m_Inverse = glm::inverse(WorldMatrix());
        m_Kept |= kInverse;
    }
    return m_Inverse;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(WorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    if ((m_Kept & kInverse) == 0) {
        WorldToLocal();
    }
    return glm::vec3(m_Inverse * glm::vec4(world, 1.0f));
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 forward = target - Position();
    if (glm::dot(forward, forward) < 1e-12f) {
        return;
    }
    forward = glm::normalize(forward);
    glm::vec3 right = glm::cross(worldUp, forward);
    if (glm::dot(right, right) < 1e-12f) {
        // Up and forward are parallel: any right-angle axis will do.
        right = glm::cross(glm::abs(forward.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1),
                           forward);
    }
    right = glm::normalize(right);
    glm::vec3 up = glm::cross(forward, right);
    SetRotation(glm::quat_cast(glm::mat3(right, up, forward)));
}

}  // namespace Engine
