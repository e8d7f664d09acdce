/*
 * Makes, samples and reads a particle property that is a constant or a range. Sample touches the
 * generator only for a range, and Read takes a bare number first, then tries two floats.
 */
#include "engine/particles/MinMaxValue.hpp"

namespace Engine {

MinMaxValue MinMaxValue::Between(float min, float max) {
    MinMaxValue value(min);
    value.m_Mode = Mode::TwoConstants;
    value.m_Max = max;
    return value;
}

float MinMaxValue::Sample(Random& random) const {
    return m_Mode == Mode::Constant ? m_Min : random.Range(m_Min, m_Max);
}

bool FieldCodec<MinMaxValue>::Read(const nlohmann::json& value, MinMaxValue& out,
                                   const FieldContext&, std::string& error) {
    if (value.is_number()) {
        if (!FieldDetail::ExpectNumber(value, error)) {
            return false;
        }
        out = MinMaxValue(value.get<float>());
        return true;
    }
    float range[2];
    if (!FieldDetail::ReadFloats(value, range, 2, error)) {
        // Replaces the message from ReadFloats, since a bare number would have been accepted too.
        error = "expected a number or a range [min, max]";
        return false;
    }
    out = MinMaxValue::Between(range[0], range[1]);
    return true;
}

}  // namespace Engine
