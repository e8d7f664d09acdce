#pragma once

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/core/Random.hpp"

namespace Engine {

enum class ParticleShapeType : int {
    // From a disc of the radius on the local xy plane, heading along +z, spread out by up to the
    // angle at the disc's rim (a radius of 0 emits from a point into the cone).
    Cone = 0,
    // From inside a ball of the radius, heading outwards from its centre.
    Sphere = 1,
    // From inside a box of the size centred on the object, heading along +z.
    Box = 2,
};

// Where new particles start and which way they head, in the system's local frame (before its
// scale). Content fields: "m_Type" (0 cone, 1 sphere, 2 box), "m_Angle" (degrees), "m_Radius",
// "m_BoxSize".
struct ParticleShape {
    ParticleShapeType m_Type = ParticleShapeType::Cone;
    float m_Angle = 25.0f;
    float m_Radius = 1.0f;
    glm::vec3 m_BoxSize{1.0f};

    static const FieldList<ParticleShape>& Fields();

    // Draw a start position and a unit direction.
    void Sample(Random& random, glm::vec3& position, glm::vec3& direction) const;
};

}  // namespace Engine
