#pragma once

#include "engine/scene/Scene.hpp"

namespace Skarden {

// Escape (or a controller's start button, which the window maps to it) pauses the game and
// resumes it, through the hub's Pause and Resume.
class PauseControl : public Engine::SceneSystem {
  public:
    Engine::SystemOrder Order() const override { return Engine::SystemOrder::Controls; }
    void BeginFrame(Engine::Scene& scene) override;
};

}  // namespace Skarden
