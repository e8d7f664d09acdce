#include "game/round/Formula.hpp"

#include <cmath>
#include <limits>

#include "framework/core/Log.hpp"
#include "game/round/Constant.hpp"

namespace Skarden {

namespace {

namespace Car = Constant::CarParameters;

// level × slope + offset. Each step is its own float statement, so no step is evaluated in
// a wider type or fused with the next one.
float Linear(std::int32_t level, float slope, float offset) {
    float scaled = static_cast<float>(level) * slope;
    return scaled + offset;
}

}  // namespace

float Formula::N2OSystemPower(std::int32_t level) {
    float factor = Linear(level, 0.1f, 1.1f);
    return factor * Car::DefaultN2OSystemPower;
}

float Formula::N2OSystemDuration(std::int32_t level) {
    return Linear(level, 0.02f, Car::DefaultN2OSystemDuration);
}

glm::vec3 Formula::JumpPower(std::int32_t level) {
    float sideways = Linear(level, 0.05f, 1.0f);
    float upward = Linear(level, 0.01f, 1.0f);
    return {Car::DefaultJumpPower.x * sideways, Car::DefaultJumpPower.y * upward,
            Car::DefaultJumpPower.z};
}

glm::vec3 Formula::PropellerPower(std::int32_t level) {
    float upward = Linear(level, 0.03f, 1.0f);
    float forward = Linear(level, 0.05f, 1.1f);
    glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f) * Car::DefaultPropellerYAxisPower * upward;
    glm::vec3 ahead = glm::vec3(0.0f, 0.0f, 1.0f) * Car::DefaultPropellerXAxisPower * forward;
    return up + ahead;
}

float Formula::FuelDuration(std::int32_t level) {
    return Linear(level, 0.02f, Car::DefaultFuelDuration);
}

std::int64_t Formula::UpgradeCost(std::int32_t level) {
    // The C library's float pow may miss the nearest float by one unit; the double power
    // rounded once to float is the nearest.
    auto power = static_cast<float>(std::pow(static_cast<double>(Car::UpgradeCostAdjust),
                                             static_cast<double>(static_cast<float>(level))));
    float root = std::sqrt(power);
    float price = root * Car::BasicUpgradeCost;
    constexpr float Limit = 9223372036854775808.0f;  // 2^63, the first value int64 cannot hold
    if (!(price < Limit)) {
        constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
        QuorvelFramework::Log::Warning(
            "Formula.UpgradeCost: the price at level {0} exceeds the largest coin count; "
            "capped at {1}",
            level, Largest);
        return Largest;
    }
    return static_cast<std::int64_t>(price);
}

}  // namespace Skarden
