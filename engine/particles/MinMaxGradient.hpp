#pragma once

#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/particles/Gradient.hpp"

namespace Engine {

// A particle colour: one colour, a gradient, or a random pick of one of two colours or of one
// of two gradients (each particle picks once, when it is born).
class MinMaxGradient {
  public:
    enum class Mode { Color, Gradient, TwoColors, TwoGradients };

    // Opaque white.
    MinMaxGradient() = default;
    // Implicit, so that a colour or a gradient can be passed where a particle colour is expected.
    MinMaxGradient(const glm::vec4& color) : m_ColorA(color), m_ColorB(color) {}  // NOLINT
    MinMaxGradient(Engine::Gradient gradient);                                    // NOLINT
    static MinMaxGradient TwoColors(const glm::vec4& a, const glm::vec4& b);
    static MinMaxGradient TwoGradients(Engine::Gradient a, Engine::Gradient b);

    Mode GetMode() const { return m_Mode; }
    const glm::vec4& ColorA() const { return m_ColorA; }
    const glm::vec4& ColorB() const { return m_ColorB; }
    const Engine::Gradient& GradientA() const { return m_GradientA; }
    const Engine::Gradient& GradientB() const { return m_GradientB; }

    // The colour at point t (0..1) of the gradient(s); `pick` below 0.5 takes the first of two,
    // otherwise the second. Plain colours ignore t.
    glm::vec4 Evaluate(float t, float pick) const;

  private:
    Mode m_Mode = Mode::Color;
    glm::vec4 m_ColorA{1.0f};
    glm::vec4 m_ColorB{1.0f};
    Engine::Gradient m_GradientA;
    Engine::Gradient m_GradientB;
};

// Content writes a colour as [r, g, b, a], a gradient as its object (see FieldCodec<Gradient>),
// and a random pick as {"random": [x, y]} with two colours or two gradients.
template <>
struct FieldCodec<MinMaxGradient> {
    static bool Read(const nlohmann::json& value, MinMaxGradient& out, const FieldContext& context,
                     std::string& error);
};

}  // namespace Engine
