#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.hpp"

namespace Engine {

struct GradientColorKey {
    glm::vec3 color{1.0f};
    // Where the key sits along the gradient, 0 to 1.
    float time = 0.0f;
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
};

// A colour that changes along 0..1: colour keys and alpha keys, each blended linearly between
// neighbouring keys and held constant before the first and after the last.
class Gradient {
  public:
    // Opaque white everywhere.
    Gradient() = default;
    // Keys are sorted by time; an empty list means white (colour) or opaque (alpha).
    Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);

    const std::vector<GradientColorKey>& ColorKeys() const { return m_ColorKeys; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return m_AlphaKeys; }

    // The colour and alpha at a point of the gradient; t outside 0..1 is clamped.
    glm::vec4 Evaluate(float t) const;

  private:
    std::vector<GradientColorKey> m_ColorKeys;
    std::vector<GradientAlphaKey> m_AlphaKeys;
};

// Content writes a gradient as
//   {"colorKeys": [{"time": 0, "color": [1, 0, 0]}, ...], "alphaKeys": [{"time": 0, "alpha": 1}]}
// with times from 0 to 1; either list may be left out.
template <>
struct FieldCodec<Gradient> {
    static bool Read(const nlohmann::json& value, Gradient& out, const FieldContext& context,
                     std::string& error);
};

}  // namespace Engine
