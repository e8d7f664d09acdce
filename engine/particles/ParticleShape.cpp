#include "engine/particles/ParticleShape.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;

glm::vec3 RandomUnitVector(Random& random) {
    float z = random.Range(-1.0f, 1.0f);
    float angle = random.Range(0.0f, kTwoPi);
    float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {ring * std::cos(angle), ring * std::sin(angle), z};
}

}  // namespace

const FieldList<ParticleShape>& ParticleShape::Fields() {
    static const FieldList<ParticleShape> fields =
        FieldList<ParticleShape>()
            .Field("m_Type", &ParticleShape::m_Type)
            .Field("m_Angle", &ParticleShape::m_Angle)
            .Field("m_Radius", &ParticleShape::m_Radius)
            .Field("m_BoxSize", &ParticleShape::m_BoxSize);
    return fields;
}

void ParticleShape::Sample(Random& random, glm::vec3& position, glm::vec3& direction) const {
    switch (m_Type) {
        case ParticleShapeType::Sphere: {
            glm::vec3 unit = RandomUnitVector(random);
            // The cube root spreads points evenly through the ball rather than near its centre.
            position = unit * (m_Radius * std::cbrt(random.Value()));
            direction = unit;
            return;
        }
        case ParticleShapeType::Box:
            // One draw a statement, z first: the order of a call's arguments is each compiler's
            // own.
            position.z = random.Range(-0.5f, 0.5f);
            position.y = random.Range(-0.5f, 0.5f);
            position.x = random.Range(-0.5f, 0.5f);
            position *= m_BoxSize;
            direction = {0.0f, 0.0f, 1.0f};
            return;
        case ParticleShapeType::Cone:
            break;
    }
    // Cone: a point of the unit disc, evenly spread over its area.
    float fraction = std::sqrt(random.Value());
    float around = random.Range(0.0f, kTwoPi);
    glm::vec2 radial(std::cos(around), std::sin(around));
    position = glm::vec3(radial * (fraction * m_Radius), 0.0f);
    float tilt = glm::radians(std::clamp(m_Angle, 0.0f, 90.0f)) * fraction;
    direction = glm::vec3(radial * std::sin(tilt), std::cos(tilt));
}

}  // namespace Engine
