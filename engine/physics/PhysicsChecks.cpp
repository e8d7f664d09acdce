/*
 * Tests vectors and quaternions for NaN and infinity, turns values into text and logs a problem
 * with the component's type and object path. A single bad part makes the whole value count as not
 * finite.
 */
#include "engine/physics/PhysicsChecks.hpp"

#include <cmath>
#include <sstream>

#include "engine/core/Log.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine::PhysicsChecks {

bool IsFinite(const glm::vec3& value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

bool IsFinite(const glm::quat& value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z) &&
           std::isfinite(value.w);
}

std::string Describe(float value) {
    std::ostringstream text;
    // A stream prints six significant digits by default, so 0.123456789 reads 0.123457.
    text << value;
    return text.str();
}

std::string Describe(const glm::vec3& value) {
    std::ostringstream text;
    text << '(' << value.x << ", " << value.y << ", " << value.z << ')';
    return text.str();
}

void Report(const Component& component, const char* type, const std::string& problem) {
    Log::Error(std::string(type) + " on '" + component.Owner().Path() + "': " + problem);
}

}  // namespace Engine::PhysicsChecks
