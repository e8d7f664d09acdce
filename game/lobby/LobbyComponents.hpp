#pragma once

namespace Skarden {

// Make the lobby components that content places (the data component) available to it.
void RegisterLobbyComponents();

}  // namespace Skarden
