/*
 * Builds particle colours of four kinds and reads them from JSON. The two factories start from the
 * matching one-value constructor, then switch the mode and replace the second slot, so the mode
 * tells Evaluate which stored members count. Read tells the forms apart by JSON type and assigns
 * its output only once the whole value has parsed, so a failed read leaves the caller's colour as
 * it was.
 */
#include "engine/particles/MinMaxGradient.hpp"

namespace Engine {

// Both slots get the gradient. The copy must come before the move, which holds because m_GradientA
// is declared ahead of m_GradientB.
MinMaxGradient::MinMaxGradient(Engine::Gradient gradient)
    : m_Mode(Mode::Gradient), m_GradientA(gradient), m_GradientB(std::move(gradient)) {}

MinMaxGradient MinMaxGradient::TwoColors(const glm::vec4& a, const glm::vec4& b) {
    MinMaxGradient value(a);
    value.m_Mode = Mode::TwoColors;
    value.m_ColorB = b;
    return value;
}

MinMaxGradient MinMaxGradient::TwoGradients(Engine::Gradient a, Engine::Gradient b) {
    MinMaxGradient value(std::move(a));
    value.m_Mode = Mode::TwoGradients;
    value.m_GradientB = std::move(b);
    return value;
}

glm::vec4 MinMaxGradient::Evaluate(float t, float pick) const {
    bool second = pick >= 0.5f;
    switch (m_Mode) {
        case Mode::Color:
            return m_ColorA;
        case Mode::Gradient:
            return m_GradientA.Evaluate(t);
        case Mode::TwoColors:
            return second ? m_ColorB : m_ColorA;
        case Mode::TwoGradients:
            return second ? m_GradientB.Evaluate(t) : m_GradientA.Evaluate(t);
    }
    // Reached only if m_Mode holds none of the listed values.
    return m_ColorA;
}

bool FieldCodec<MinMaxGradient>::Read(const nlohmann::json& value, MinMaxGradient& out,
                                      const FieldContext& context, std::string& error) {
    if (value.is_array()) {
        glm::vec4 color;
        if (!FieldCodec<glm::vec4>::Read(value, color, context, error)) {
            return false;
        }
        out = MinMaxGradient(color);
        return true;
    }
    if (value.is_object() && value.contains("random")) {
        const nlohmann::json& pair = value["random"];
        // No other key may stand beside "random", so a stray one is reported rather than ignored.
        if (value.size() != 1 || !pair.is_array() || pair.size() != 2) {
            error = "expected {\"random\": [first, second]} with two colours or two gradients";
            return false;
        }
        // The first entry settles the kind for both; the second must then parse as that same kind.
        if (pair[0].is_array()) {
            glm::vec4 a;
            glm::vec4 b;
            if (!FieldCodec<glm::vec4>::Read(pair[0], a, context, error) ||
                !FieldCodec<glm::vec4>::Read(pair[1], b, context, error)) {
                error = "\"random\": " + error;
                return false;
            }
            out = MinMaxGradient::TwoColors(a, b);
            return true;
        }
        Gradient a;
        Gradient b;
        if (!FieldCodec<Gradient>::Read(pair[0], a, context, error) ||
            !FieldCodec<Gradient>::Read(pair[1], b, context, error)) {
            error = "\"random\": " + error;
            return false;
        }
        out = MinMaxGradient::TwoGradients(std::move(a), std::move(b));
        return true;
    }
    Gradient gradient;
    if (!FieldCodec<Gradient>::Read(value, gradient, context, error)) {
        return false;
    }
    out = MinMaxGradient(std::move(gradient));
    return true;
}

}  // namespace Engine
