#pragma once

#include "engine/scene/Scene.hpp"

namespace Skarden {

// Plain debug text over the picture while there is no in-round HUD: the distance, the best
// distance, the coins and what the player can do now.
class RoundText : public Engine::SceneSystem {
  public:
    void Animate(Engine::Scene& scene) override;
};

}  // namespace Skarden
