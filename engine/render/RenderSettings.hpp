#pragma once

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/render/RenderFrame.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

// Scene-wide lighting: the ambient colour, linear distance fog and how far from the camera the
// sun's shadows reach. The first enabled one counts; without one LightingEnvironment's defaults
// apply.
class RenderSettings : public Component {
  public:
    static const FieldList<RenderSettings>& Fields();

    const glm::vec4& AmbientColor() const { return m_AmbientColor; }
    void SetAmbientColor(const glm::vec4& color) { m_AmbientColor = color; }
    bool Fog() const { return m_Fog; }
    void SetFog(bool fog) { m_Fog = fog; }
    const glm::vec4& FogColor() const { return m_FogColor; }
    void SetFogColor(const glm::vec4& color) { m_FogColor = color; }
    // Fog starts at this distance from the camera and is complete at the end distance.
    float FogStart() const { return m_FogStart; }
    float FogEnd() const { return m_FogEnd; }
    void SetFogRange(float start, float end) {
        m_FogStart = start;
        m_FogEnd = end;
    }
    float ShadowDistance() const { return m_ShadowDistance; }
    void SetShadowDistance(float distance) { m_ShadowDistance = distance; }
    // The values as the renderer reads them.
    LightingEnvironment Environment() const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    glm::vec4 m_AmbientColor = LightingEnvironment{}.ambient;
    bool m_Fog = LightingEnvironment{}.fog;
    glm::vec4 m_FogColor = LightingEnvironment{}.fogColor;
    float m_FogStart = LightingEnvironment{}.fogStart;
    float m_FogEnd = LightingEnvironment{}.fogEnd;
    float m_ShadowDistance = LightingEnvironment{}.shadowDistance;
};

}  // namespace Engine
