#pragma once

namespace Skarden {

// Make the world's components nameable by content ("CameraTracker", "NewChunkComponent", …).
// Call once at start-up.
void RegisterWorldComponents();

}  // namespace Skarden
