#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Object.hpp"

namespace Engine {

class SceneObject;

// What the physics world tells a component about a contact or a trigger overlap.
// The pointers are valid for the duration of the callback only.
struct Contact {
    SceneObject* other = nullptr;
    // The other object's tag, copied so a listener need not reach into the object.
    std::string otherTag;
    // World-space contact points (empty for trigger overlaps).
    std::vector<glm::vec3> points;
    // Velocity of the other body relative to this one at the moment of contact (other minus
    // this), so a body landing on the ground sees a positive y.
    glm::vec3 relativeVelocity{0.0f};
};

}  // namespace Engine
