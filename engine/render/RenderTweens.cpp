/*
 * Builds tweens from a getter, a setter and a target component, in the tween system of that
 * component's scene. The mesh renderer versions pass their own material on to the general ones,
 * which also serve materials held by other components. Material getters go through
 * MaterialFloatValue and MaterialColorValue, so a value never set reads as what the renderer shows
 * for it.
 */
#include "engine/render/RenderTweens.hpp"

#include "engine/tween/Tweens.hpp"

namespace Engine {

Tween LightIntensity(Light& light, float to, float duration) {
    Light* target = &light;
    // The lambdas hold a plain pointer to the light; giving the light as the target too is what
    // ends the tween with it.
    return Tweens::Of(light.GetScene())
        .To<float>([target] { return target->Intensity(); },
                   [target](const float& value) { target->SetIntensity(value); }, to, duration,
                   target);
}

Tween LightColor(Light& light, const glm::vec4& to, float duration) {
    Light* target = &light;
    return Tweens::Of(light.GetScene())
        .To<glm::vec4>([target] { return target->Color(); },
                       [target](const glm::vec4& value) { target->SetColor(value); }, to, duration,
                       target);
}

Tween MaterialFloat(MeshRenderer& renderer, std::string name, float to, float duration) {
    return MaterialFloat(renderer, renderer.GetMaterial(), std::move(name), to, duration);
}

Tween MaterialColor(MeshRenderer& renderer, std::string name, const glm::vec4& to, float duration) {
    return MaterialColor(renderer, renderer.GetMaterial(), std::move(name), to, duration);
}

Tween MaterialFloat(Component& owner, Material& material, std::string name, float to,
                    float duration) {
    Material* target = &material;
    // Both lambdas copy the name because they can run after this function has returned.
    return Tweens::Of(owner.GetScene())
        .To<float>([target, name] { return MaterialFloatValue(*target, name); },
                   [target, name](const float& value) { target->SetFloat(name, value); }, to,
                   duration, &owner);
}

Tween MaterialColor(Component& owner, Material& material, std::string name, const glm::vec4& to,
                    float duration) {
    Material* target = &material;
    return Tweens::Of(owner.GetScene())
        .To<glm::vec4>([target, name] { return MaterialColorValue(*target, name); },
                       [target, name](const glm::vec4& value) { target->SetColor(name, value); },
                       to, duration, &owner);
}

float MaterialFloatValue(const Material& material, std::string_view name) {
    // An unset "_Alpha" reads as 1, so fading an untouched object out starts opaque rather than
    // already invisible.
    return material.GetFloat(name, name == Material::kAlpha ? 1.0f : 0.0f);
}

glm::vec4 MaterialColorValue(const Material& material, std::string_view name) {
    return name == Material::kEmissionColor ? material.Emission() : material.GetColor(name);
}

}  // namespace Engine
