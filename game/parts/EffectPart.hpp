#pragma once

#include <glm/vec3.hpp>

#include "framework/parts/StandIn.hpp"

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

class EffectStandIn final : public EffectPart, public QuorvelFramework::Runtime::StandIn {
  public:
    EffectStandIn() : StandIn("Effect") {}
    void SetSpeed(float) override { Tell("SetSpeed"); }
    void ShowDustParticle(const glm::vec3&) override { Tell("ShowDustParticle"); }
    void ShowSparkParticle(const glm::vec3&) override { Tell("ShowSparkParticle"); }
};

}  // namespace Skarden
