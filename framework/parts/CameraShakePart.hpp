#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

namespace QuorvelFramework::Runtime {

// A shake described in full: the configuration fields a caller overwrites before it shakes.
struct CameraShakeRequest {
    std::int32_t numberOfShakes = 6;
    glm::vec3 shakeAmount{0.0f};
    glm::vec3 rotationAmount{0.0f};
    std::int32_t speed = 50;
    double decay = 0.6;
    bool multiplyByTimeScale = true;
};

// What the round asks of the camera shake.
class CameraShakePart {
  public:
    virtual ~CameraShakePart() = default;
    // A shake with entry `config` of the camera shake database.
    virtual void Shake(int config) = 0;
    // A shake from a collision of the given strength.
    virtual void ShakeOnImpact(float amount) = 0;
    virtual void ShakeWith(const CameraShakeRequest& request) = 0;
    // On during a round only.
    virtual void SetEnabled(bool enabled) = 0;
};

}  // namespace QuorvelFramework::Runtime
