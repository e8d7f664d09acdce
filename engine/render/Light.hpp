#pragma once

#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

enum class LightType : int { Directional = 0, Spot = 1, Point = 2 };

// A light source. A directional light (the sun) shines along its object's +z everywhere and is
// the one light that casts shadows; spot lights shine along +z in a cone of m_SpotAngle degrees
// (full angle) up to m_Range; point lights shine all round up to m_Range. The renderer uses the
// brightest directional light and the local lights nearest the main camera.
class Light : public Component {
  public:
    // Local lights drawn at once; farther ones are left out.
    static constexpr int kMaxLocalLights = 8;

    static const FieldList<Light>& Fields();

    LightType Type() const { return m_Type; }
    void SetType(LightType type) { m_Type = type; }
    const glm::vec4& Color() const { return m_Color; }
    void SetColor(const glm::vec4& color) { m_Color = color; }
    float Intensity() const { return m_Intensity; }
    void SetIntensity(float intensity) { m_Intensity = intensity; }
    float Range() const { return m_Range; }
    void SetRange(float range) { m_Range = range; }
    float SpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float degrees) { m_SpotAngle = degrees; }
    bool Shadows() const { return m_Shadows; }
    void SetShadows(bool shadows) { m_Shadows = shadows; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    LightType m_Type = LightType::Directional;
    glm::vec4 m_Color{1.0f};
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    bool m_Shadows = false;
};

// Content names the type ("Directional", "Spot", "Point") or gives its number.
template <>
struct FieldCodec<LightType> {
    static bool Read(const nlohmann::json& value, LightType& out, const FieldContext& context,
                     std::string& error);
};

}  // namespace Engine
