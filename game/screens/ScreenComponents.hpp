#pragma once

namespace Skarden {

// Register the lobby's panels (leaderboard, settings) with the component types content names.
void RegisterScreenComponents();

}  // namespace Skarden
