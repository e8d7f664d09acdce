#pragma once

namespace Engine {

// Register the animation module's component types ("Animator", "CameraPath") and their fields
// with the global component table; the program calls it once at start-up.
void RegisterAnimationComponents();

}  // namespace Engine
