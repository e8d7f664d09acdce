#pragma once

namespace Engine {

// Make FrameLogger and Mover available to content.
void RegisterDebugComponents();

}  // namespace Engine
