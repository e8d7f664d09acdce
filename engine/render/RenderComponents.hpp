#pragma once

namespace Engine {

// Make the drawing components nameable by content: "Camera", "Light", "MeshRenderer",
// "RenderSettings". Call once at start-up.
void RegisterRenderComponents();

}  // namespace Engine
