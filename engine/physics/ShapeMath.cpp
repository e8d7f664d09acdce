/*
 * Works out the mass properties of a body made of boxes and the point of it nearest to a world
 * point. Box volume is the common weight: the centroid averages positions by it, and the inertia
 * shares the mass out by it. Nothing is stored between calls.
 */
#include "engine/physics/ShapeMath.hpp"

#include <limits>

namespace Engine::ShapeMath {

namespace {

// Half extents are half edges, hence the factor 2 × 2 × 2 = 8: (1, 0.5, 2) gives 8.
float Volume(const BoxShape& box) {
    return 8.0f * box.halfExtents.x * box.halfExtents.y * box.halfExtents.z;
}

}  // namespace

glm::vec3 Centroid(std::span<const BoxShape> shapes) {
    glm::vec3 weighted(0.0f);
    float total = 0.0f;
    for (const BoxShape& box : shapes) {
        float volume = Volume(box);
        weighted += box.position * volume;
        total += volume;
    }
    // Volumes 1 at x = 0 and 3 at x = 4 give 12 / 4 = 3.
    return total > 0.0f ? weighted / total : glm::vec3(0.0f);
}

glm::vec3 Inertia(std::span<const BoxShape> shapes, const glm::vec3& centerOfMass, float mass) {
    float total = 0.0f;
    for (const BoxShape& box : shapes) {
        total += Volume(box);
    }
    if (total <= 0.0f) {
        // No boxes: the inertia of a unit cube keeps the body turnable.
        return glm::vec3(mass / 6.0f);
    }
    glm::mat3 tensor(0.0f);
    for (const BoxShape& box : shapes) {
        float part = mass * Volume(box) / total;
        glm::vec3 h2 = box.halfExtents * box.halfExtents;
        glm::mat3 own(0.0f);
        // The solid box formula, with half edges in place of full ones.
        own[0][0] = part / 3.0f * (h2.y + h2.z);
        own[1][1] = part / 3.0f * (h2.x + h2.z);
        own[2][2] = part / 3.0f * (h2.x + h2.y);
        glm::mat3 turn = glm::mat3_cast(box.rotation);
        // Turns the box's own tensor into the body's frame.
        tensor += turn * own * glm::transpose(turn);
        // Parallel axes: part × (|d|² I − d dᵀ).
        glm::vec3 d = box.position - centerOfMass;
        tensor += part * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
    }
    return {tensor[0][0], tensor[1][1], tensor[2][2]};
}

glm::vec3 ClosestPoint(std::span<const BoxShape> shapes, const glm::vec3& position,
                       const glm::quat& rotation, const glm::vec3& point) {
    glm::vec3 best = position;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const BoxShape& box : shapes) {
        glm::quat boxRotation = rotation * box.rotation;
        glm::vec3 boxCenter = position + rotation * box.position;
        glm::vec3 local = glm::inverse(boxRotation) * (point - boxCenter);
        // In the box's frame a point inside clamps to itself, giving distance 0.
        glm::vec3 clamped = glm::clamp(local, -box.halfExtents, box.halfExtents);
        glm::vec3 candidate = boxCenter + boxRotation * clamped;
        glm::vec3 offset = candidate - point;
        float distance = glm::dot(offset, offset);
        // Squared distances suffice for comparing; in a tie the earlier box wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

}  // namespace Engine::ShapeMath
