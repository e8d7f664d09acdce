#pragma once

#include <cstdint>
#include <span>

#include <glm/vec2.hpp>

namespace QuorvelFramework::Runtime::Utility {

class Math {
  public:
    // The angle of v in degrees from the +y axis, in [0, 360):
    // (atan2(y, x) × 57.29578 − 90 + 360) modulo 360, in single precision.
    static float Vector2ToAngle(glm::vec2 v);
    // value clamped to [min, max].
    static std::int32_t MinMaxControl(std::int32_t value, std::int32_t min, std::int32_t max);
    static float MinMaxControl(float value, float min, float max);
    // Sort ascending in place; returns the same elements.
    static std::span<std::int32_t> BubbleSort(std::span<std::int32_t> arr);
};

}  // namespace QuorvelFramework::Runtime::Utility
