/*
 * Stateless helpers for angles, clamping and sorting.
 */
#include "framework/core/UtilityMath.hpp"

#include <algorithm>
#include <cmath>

namespace QuorvelFramework::Runtime::Utility {

float Math::Vector2ToAngle(glm::vec2 v) {
    float degrees = std::atan2(v.y, v.x) * 57.29578f;
    // Adding 360 keeps the dividend positive, because fmod takes its sign: (1, 0) gives 0 - 90 +
    // 360 = 270, and (0, 1) gives about 360, which wraps to about 0.
    float shifted = degrees - 90.0f + 360.0f;
    return std::fmod(shifted, 360.0f);
}

std::int32_t Math::MinMaxControl(std::int32_t value, std::int32_t min, std::int32_t max) {
    return value < min ? min : (value > max ? max : value);
}

float Math::MinMaxControl(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}

std::span<std::int32_t> Math::BubbleSort(std::span<std::int32_t> arr) {
    // The name is the framework's; any stable ascending sort gives the same result.
    std::stable_sort(arr.begin(), arr.end());
    return arr;
}

}  // namespace QuorvelFramework::Runtime::Utility
