#pragma once

#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/render/Light.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/tween/Tween.hpp"

namespace Engine {

// Tweens of lights and materials in their scene's tween system. The component is the target:
// Tweens::Kill(component) stops them, and they end quietly when it is destroyed. Colours are
// tweened channel by channel, alpha included.

Tween LightIntensity(Light& light, float to, float duration);
Tween LightColor(Light& light, const glm::vec4& to, float duration);

// A named material value ("_Alpha", "_EmissionColor", a game's own name) of a mesh renderer.
Tween MaterialFloat(MeshRenderer& renderer, std::string name, float to, float duration);
Tween MaterialColor(MeshRenderer& renderer, std::string name, const glm::vec4& to, float duration);
// The same for a material some other component holds; that component is the target, and the
// material must live as long as it.
Tween MaterialFloat(Component& owner, Material& material, std::string name, float to,
                    float duration);
Tween MaterialColor(Component& owner, Material& material, std::string name, const glm::vec4& to,
                    float duration);

// A named value as the renderer sees it: a name never set reads as the renderer's default
// ("_Alpha" 1, "_EmissionColor" opaque black), other unset names as 0.
float MaterialFloatValue(const Material& material, std::string_view name);
glm::vec4 MaterialColorValue(const Material& material, std::string_view name);

}  // namespace Engine
