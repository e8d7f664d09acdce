/*
 * Checks the upgrade formulas for power, duration, push and price against two sources: a table of
 * worked numbers and reference functions that repeat the arithmetic step by step. The references
 * narrow to float after each step, so results can be compared bit for bit. The price gets further
 * tests for truncation, for growth from level to level and for what happens once it no longer fits
 * in an int64.
 */
#include "game/round/Formula.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "game/round/Constant.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Skarden::Formula;

constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();

// Every operation done in double (or long double for the power) and rounded to float, as
// the formulas promise; written apart from the code under test.
double Round(double value) {
    // Narrows to the nearest float and does not round to a whole number: 1048.8 keeps its
    // fraction.
    return static_cast<double>(static_cast<float>(value));
}
double Constant(float value) {
    // The parameter is a float so that a constant is narrowed before it is widened: 1.1 arrives as
    // about 1.10000002.
    return static_cast<double>(value);
}

// level × slope + offset with the constants as floats and each step rounded.
double Linear(int level, float slope, float offset) {
    return Round(Round(level * Constant(slope)) + Constant(offset));
}

// Level 10 gives 10 × 0.1 + 1.1 = 2.1, and 2.1 × 800 = 1680.
float ReferenceN2OPower(int level) {
    return static_cast<float>(Linear(level, 0.1f, 1.1f) * 800.0);
}

float ReferenceDuration(int level) {
    return static_cast<float>(Linear(level, 0.02f, 1.0f));
}

// None where the price no longer fits in an int64.
std::optional<std::int64_t> ReferenceUpgradeCost(int level) {
    // The price is 1000 times the root of 1.1 to the level: for level 2 the power is 1.21, the
    // root 1.1 and the price 1100.
    float power = static_cast<float>(
        std::pow(static_cast<long double>(1.1f), static_cast<long double>(level)));
    double root = Round(std::sqrt(static_cast<double>(power)));
    double price = Round(root * 1000.0);
    // The bound is 2^63, the first double too large for an int64; the largest int64 itself has no
    // exact double. Written as a negation, the test also catches NaN.
    if (!(price < 9223372036854775808.0)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::trunc(price));
}

struct Worked {
    int level;
    float n2oPower;
    float n2oDuration;
    std::int64_t upgradeCost;
};

// The worked values of the design (levels 0 to 50), then prices worked out with exact
// rational arithmetic: 305 is the last level whose price fits in 32 bits, 771 the last that
// fits in 64.
constexpr Worked WorkedValues[] = {
    {0, 880.0f, 1.0f, 1000},
    {1, 960.0f, 1.02f, 1048},
    {2, 1040.0f, 1.04f, 1100},
    {10, 1680.0f, 1.2f, 1610},
    {50, 4880.0f, 2.0f, 10834},
    {100, 8880.0f, 3.0f, 117390},
    {300, 24880.0f, 7.0f, 1617723136},
    {305, 25280.0f, 7.1f, 2052985600},
    {306, 25360.0f, 7.12f, 2153189376},
    {771, 62560.0f, 16.42f, 9054902116467867648},
};

TEST(Formula, MatchesWorkedValuesAndAnIndependentSinglePrecisionComputation) {
    for (const Worked& row : WorkedValues) {
        SCOPED_TRACE(row.level);
        // Exact against the reference, which rounds at the same steps, but FLOAT_EQ against the
        // table, whose decimals are rounded only once.
        EXPECT_EQ(Formula::N2OSystemPower(row.level), ReferenceN2OPower(row.level));
        EXPECT_FLOAT_EQ(Formula::N2OSystemPower(row.level), row.n2oPower);
        EXPECT_EQ(Formula::N2OSystemDuration(row.level), ReferenceDuration(row.level));
        EXPECT_FLOAT_EQ(Formula::N2OSystemDuration(row.level), row.n2oDuration);
        EXPECT_EQ(Formula::FuelDuration(row.level), ReferenceDuration(row.level));
        EXPECT_EQ(Formula::UpgradeCost(row.level), row.upgradeCost);
        EXPECT_EQ(ReferenceUpgradeCost(row.level), row.upgradeCost);
    }
}

TEST(Formula, UpgradeCostTruncatesAndAgreesWithTheReferenceAtEveryLevel) {
    EXPECT_EQ(Formula::UpgradeCost(1), 1048);  // 1048.8: truncated, not rounded
    EXPECT_EQ(Formula::UpgradeCost(2), 1100);  // exactly, though 1.1f is not 1.1
    std::int64_t previous = 0;
    // Level -50 costs 92, so starting from zero holds. Up to 771 the reference has a value, and an
    // empty optional would fail the comparison.
    for (int level = -50; level <= 771; ++level) {
        std::int64_t cost = Formula::UpgradeCost(level);
        ASSERT_EQ(std::optional<std::int64_t>(cost), ReferenceUpgradeCost(level)) << level;
        ASSERT_GE(cost, previous) << level;
        previous = cost;
    }
}

TEST(Formula, UpgradeCostPastTheInt64RangeSaturatesWithAWarning) {
    Testing::LogCapture log;
    EXPECT_EQ(Formula::UpgradeCost(771), 9054902116467867648);
    EXPECT_TRUE(log.Messages(Engine::LogType::Warning).empty());

    // 772 is the first price out of range. 930 and 931 lie on either side of the point where the
    // power itself outgrows a float.
    for (int level : {772, 930, 931, 100000, std::numeric_limits<std::int32_t>::max()}) {
        log.Clear();
        EXPECT_EQ(Formula::UpgradeCost(level), Int64Max) << level;
        auto warnings = log.Messages(Engine::LogType::Warning);
        ASSERT_EQ(warnings.size(), 1u) << level;
        EXPECT_NE(warnings[0].find("level " + std::to_string(level)), std::string::npos)
            << warnings[0];
    }
}

TEST(Formula, LevelZeroGivesTheBasePushes) {
    EXPECT_EQ(Formula::PropellerPower(0), glm::vec3(0.0f, 400.0f, 1100.0f));
    EXPECT_EQ(Formula::JumpPower(0), Skarden::Constant::CarParameters::DefaultJumpPower);
    EXPECT_EQ(Formula::FuelDuration(0), 1.0f);
}

TEST(Formula, VectorsScaleTheirAxesByTheirOwnRates) {
    // At level 10 the propeller gives y = 400 × 1.3 = 520 and z = 1000 × 1.6 = 1600, the jump y =
    // 1000 × 1.1 = 1100.
    for (int level : {1, 10, 50, 300}) {
        SCOPED_TRACE(level);
        glm::vec3 propeller = Formula::PropellerPower(level);
        EXPECT_EQ(propeller.x, 0.0f);
        EXPECT_EQ(propeller.y, static_cast<float>(400.0 * Linear(level, 0.03f, 1.0f)));
        EXPECT_EQ(propeller.z, static_cast<float>(1000.0 * Linear(level, 0.05f, 1.1f)));
        glm::vec3 jump = Formula::JumpPower(level);
        EXPECT_EQ(jump.x, 0.0f);
        EXPECT_EQ(jump.y, static_cast<float>(1000.0 * Linear(level, 0.01f, 1.0f)));
        EXPECT_EQ(jump.z, 0.0f);
    }
}

}  // namespace
