#pragma once

#include <span>

#include "engine/physics/PhysicsTypes.hpp"

namespace Engine::ShapeMath {

// The volume-weighted centre of the boxes, in the body's frame (the origin when there are none).
glm::vec3 Centroid(std::span<const BoxShape> shapes);

// Principal moments of inertia about the centre of mass, for a body of that mass spread evenly
// through the boxes' volume. Products of inertia are dropped: the bodies here are boxes and
// symmetric groups of boxes, where they vanish.
glm::vec3 Inertia(std::span<const BoxShape> shapes, const glm::vec3& centerOfMass, float mass);

// The point of the boxes nearest to a world point, for a body at the given pose; the body's
// position when it has no boxes.
glm::vec3 ClosestPoint(std::span<const BoxShape> shapes, const glm::vec3& position,
                       const glm::quat& rotation, const glm::vec3& point);

}  // namespace Engine::ShapeMath
