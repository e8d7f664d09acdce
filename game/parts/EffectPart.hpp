#pragma once

#include <glm/vec3.hpp>

namespace Skarden {

// What the round asks of the particle effects.
class EffectPart {
  public:
    virtual ~EffectPart() = default;
    // The car's speed, which drives the speed lines (0 stops them).
    virtual void SetSpeed(float speed) = 0;
    virtual void ShowDustParticle(const glm::vec3& position) = 0;
    virtual void ShowSparkParticle(const glm::vec3& position) = 0;
};

}  // namespace Skarden
