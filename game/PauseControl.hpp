#pragma once

#include "engine/scene/Scene.hpp"

namespace Skarden {

// Escape (or a controller's start button, which the window maps to it) pauses the game and
// resumes it (except over an open screen or panel of the lobby, see LobbyPart::ScreenOpen),
// through the hub's Pause and Resume and its player's pause flag. While the player's pause is
// on, the interface takes no clicks. The tutorial's freeze and this pause do not
// undo each other: pausing during a coached tap pauses (no tap counts), and resuming returns to the
// freeze, which the car controller holds until its tap.
class PauseControl : public Engine::SceneSystem {
  public:
    Engine::SystemOrder Order() const override { return Engine::SystemOrder::Controls; }
    void BeginFrame(Engine::Scene& scene) override;
};

}  // namespace Skarden
