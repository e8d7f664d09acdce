/*
 * Holds a scene's lighting values and keeps the component in its Renderer's settings list while
 * enabled; BuildFrame takes the Environment of the first entry.
 */
#include "engine/render/RenderSettings.hpp"

#include "engine/render/Renderer.hpp"

namespace Engine {

const FieldList<RenderSettings>& RenderSettings::Fields() {
    using S = RenderSettings;
    static const FieldList<S> fields = FieldList<S>()
                                           .Field("m_AmbientColor", &S::m_AmbientColor)
                                           .Field("m_Fog", &S::m_Fog)
                                           .Field("m_FogColor", &S::m_FogColor)
                                           .Field("m_FogStart", &S::m_FogStart)
                                           .Field("m_FogEnd", &S::m_FogEnd)
                                           .Field("m_ShadowDistance", &S::m_ShadowDistance);
    return fields;
}

LightingEnvironment RenderSettings::Environment() const {
    // Filled by position, so the order must match the members of LightingEnvironment; swapping the
    // two fog distances would still compile.
    return {m_AmbientColor, m_Fog, m_FogColor, m_FogStart, m_FogEnd, m_ShadowDistance};
}

void RenderSettings::OnEnable() {
    // Added at the end, so settings enabled later do not displace the ones already in force.
    Renderer::Of(GetScene()).m_Settings.push_back(this);
}

void RenderSettings::OnDisable() {
    if (Renderer* renderer = GetScene().GetSystem<Renderer>(); renderer != nullptr) {
        Renderer::Remove(renderer->m_Settings, this);
    }
}

}  // namespace Engine
