#pragma once

namespace Engine {

// Let animation clips address the drawing components of an object:
//   "color.r|g|b|a"                   its MeshRenderer's material colour;
//   "material.<name>"                 a named float of that material ("material._Alpha");
//   "material.<name>.r|g|b|a"         a channel of a named colour ("material._EmissionColor.r");
//   "light.intensity", "light.color.r|g|b|a"   its Light.
// A material name must be one the renderer reads or one the material has, so a misspelt name
// is reported when the clip is bound rather than animating nothing. Call once at start-up.
void RegisterRenderAnimationProperties();

}  // namespace Engine
