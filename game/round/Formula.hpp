#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

namespace Skarden {

// The upgrade formulas: pure functions from a level to a force, a duration or a price.
// All arithmetic is single precision: the level becomes a float first, every constant is a
// float, and each operation is rounded to float in the order written. Any level is accepted;
// the game never produces a negative one, and the formulas simply extrapolate.
class Formula {
  public:
    // Nitrous push strength: (level × 0.1 + 1.1) × 800.
    static float N2OSystemPower(std::int32_t level);
    // Seconds of nitrous push: level × 0.02 + 1.
    static float N2OSystemDuration(std::int32_t level);
    // Jump impulse for the propeller level: (jx × (level × 0.05 + 1), jy × (level × 0.01 + 1),
    // jz) with (jx, jy, jz) the default jump power (0, 1000, 0).
    static glm::vec3 JumpPower(std::int32_t level);
    // Propeller push: up × 400 × (level × 0.03 + 1) + forward × 1000 × (level × 0.05 + 1.1).
    static glm::vec3 PropellerPower(std::int32_t level);
    // Seconds of fuel: level × 0.02 + 1.
    static float FuelDuration(std::int32_t level);

    // Price of the next upgrade from `level`: p = 1.1 to the power level, r = √p, and the
    // price is r × 1000 truncated toward zero, each step rounded to float (the power is the
    // single-precision value nearest the true power). About 4.9 % more per level.
    // The price is 64-bit because from level 306 on it no longer fits in 32 bits. Where the
    // float r × 1000 reaches 2^63 (level 772 on, and every level whose power overflows to
    // infinity), the price saturates at the int64 maximum and a warning is logged; the price
    // is never negative.
    static std::int64_t UpgradeCost(std::int32_t level);
};

}  // namespace Skarden
