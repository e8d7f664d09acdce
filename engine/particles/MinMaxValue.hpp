#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/core/Random.hpp"

namespace Engine {

// A particle property that is either one constant or a random value between two constants,
// drawn anew for every particle.
class MinMaxValue {
  public:
    enum class Mode { Constant, TwoConstants };

    MinMaxValue() = default;
    // A constant; implicit so that a plain number can be passed where a value is expected.
    MinMaxValue(float constant) : m_Min(constant), m_Max(constant) {}  // NOLINT: implicit
    // A random value between the two constants, both included.
    static MinMaxValue Between(float min, float max);

    Mode GetMode() const { return m_Mode; }
    float Min() const { return m_Min; }
    float Max() const { return m_Max; }

    // One value: the constant, or a draw from the generator between the two constants (a
    // constant draws nothing, so adding randomness elsewhere does not shift the sequence).
    float Sample(Random& random) const;

    friend bool operator==(const MinMaxValue&, const MinMaxValue&) = default;

  private:
    Mode m_Mode = Mode::Constant;
    float m_Min = 0.0f;
    float m_Max = 0.0f;
};

// Content writes a constant as a number and a random range as [min, max].
template <>
struct FieldCodec<MinMaxValue> {
    static bool Read(const nlohmann::json& value, MinMaxValue& out, const FieldContext& context,
                     std::string& error);
};

}  // namespace Engine
