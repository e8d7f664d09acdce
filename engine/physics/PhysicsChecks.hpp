#pragma once

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

class Component;

// Checks and wording for bad values at the physics boundary (content and game code), so that
// nothing non-finite ever reaches the simulation.
namespace PhysicsChecks {

bool IsFinite(const glm::vec3& value);
bool IsFinite(const glm::quat& value);
std::string Describe(float value);
std::string Describe(const glm::vec3& value);
// Log "<Type> on '<object path>': <problem>" as an error.
void Report(const Component& component, const char* type, const std::string& problem);

}  // namespace PhysicsChecks

}  // namespace Engine
