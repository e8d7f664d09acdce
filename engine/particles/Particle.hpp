#pragma once

#include <glm/glm.hpp>

namespace Engine {

// One live particle, as a renderer reads it. Position and velocity are in world space whatever
// the system's simulation space (a local-space system carries its particles along when it
// moves); size is the world size.
struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    // Start colour × colour over lifetime at the current age.
    glm::vec4 color{1.0f};
    float size = 1.0f;
    // Seconds since birth; the particle dies when age reaches lifetime.
    float age = 0.0f;
    float lifetime = 1.0f;
    // The particle's own draw for colour choices made over its life (0..1).
    float colorPick = 0.0f;
    glm::vec4 startColor{1.0f};
};

}  // namespace Engine
