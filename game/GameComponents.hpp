#pragma once

namespace Skarden {

// Make every component type the game's content names available to it: the engine's, the
// framework's and the game's own. Called once at start-up, before any scene is loaded.
void RegisterGameComponents();

}  // namespace Skarden
