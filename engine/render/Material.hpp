#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/render/Image.hpp"

namespace Engine {

// Named material values beyond the colour and texture: floats and colours that content sets
// and tweens change by name.
struct MaterialProperties {
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, glm::vec4>> colors;
};

// How a surface looks: a colour, an optional texture (a resource path; a missing one draws as a
// magenta checker) and named properties. The renderer reads these names:
//   "_Color"          the colour (the same value as m_Color), multiplied with the texture;
//   "_EmissionColor"  light the surface gives off itself, added after lighting (default black);
//   "_Alpha"          a factor on the colour's alpha (default 1).
// A surface whose alpha ends below 1 is drawn blended, after the opaque ones. Other names are
// kept for game code and tweens. In content:
//   "m_Material": {"m_Color": [1, 0, 0, 1], "m_Texture": "Img/Road",
//                  "m_Properties": {"_Alpha": 0.5, "_EmissionColor": [1, 0.5, 0, 1]}}
class Material {
  public:
    static constexpr std::string_view kColor = "_Color";
    static constexpr std::string_view kEmissionColor = "_EmissionColor";
    static constexpr std::string_view kAlpha = "_Alpha";

    static const FieldList<Material>& Fields();

    const glm::vec4& Color() const { return m_Color; }
    void SetColor(const glm::vec4& color) { m_Color = color; }

    // Named values; a name never set reads as the fallback ("_Color" reads the colour).
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    void SetFloat(std::string_view name, float value);
    glm::vec4 GetColor(std::string_view name, const glm::vec4& fallback = glm::vec4(0.0f)) const;
    void SetColor(std::string_view name, const glm::vec4& value);
    bool HasProperty(std::string_view name) const;

    const std::string& TexturePath() const { return m_Texture; }
    // A resource path, or empty for none.
    void SetTexturePath(std::string path);
    // The decoded texture (null: none), loaded when first asked for.
    const Image* Texture() const;

    // What the renderer draws with.
    glm::vec4 FinalColor() const;
    glm::vec4 Emission() const;
    bool IsTransparent() const { return FinalColor().a < 1.0f; }

  private:
    glm::vec4 m_Color{1.0f};
    std::string m_Texture;
    MaterialProperties m_Properties;
    mutable std::shared_ptr<const Image> m_LoadedTexture;
    mutable std::string m_LoadedPath;
};

// Written as a JSON object of names to numbers (floats) or [r, g, b, a] lists (colours).
template <>
struct FieldCodec<MaterialProperties> {
    static bool Read(const nlohmann::json& value, MaterialProperties& out,
                     const FieldContext& context, std::string& error);
};

}  // namespace Engine
