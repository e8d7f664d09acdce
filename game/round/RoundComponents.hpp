#pragma once

namespace Skarden {

// Make the round's components (the car controller and the round owner) available to content,
// and let the hub fill the slots of the types it cannot link (CentralControl, Data). Called
// once at start-up, before any scene is loaded.
void RegisterRoundComponents();

}  // namespace Skarden
