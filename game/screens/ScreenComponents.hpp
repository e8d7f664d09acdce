#pragma once

namespace Skarden {

// Register the lobby and its panels (leaderboard, settings) and widgets with the component
// types content names, and the lobby animator's state behaviour.
void RegisterScreenComponents();

}  // namespace Skarden
