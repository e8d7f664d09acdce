#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/ExactTrig.hpp"

namespace {

// The float nearest the true value, from the C library's double functions.
float NearestSin(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float NearestCos(float x) {
    return static_cast<float>(std::cos(static_cast<double>(x)));
}

// Within one step of a float of the nearest: as close as any C library's sinf and cosf.
void ExpectWithinOneStep(float got, float nearest, float x) {
    EXPECT_LE(std::fabs(got - nearest), std::fabs(std::nextafter(nearest, 2.0f) - nearest))
        << "at " << x << ": " << got << " against " << nearest;
}

TEST(ExactTrig, KnownValuesAreExact) {
    EXPECT_EQ(Engine::ExactSin(0.0f), 0.0f);
    EXPECT_EQ(Engine::ExactCos(0.0f), 1.0f);
    EXPECT_EQ(Engine::ExactSin(1.5707964f), 1.0f);
    EXPECT_EQ(Engine::ExactCos(3.1415927f), -1.0f);
    EXPECT_EQ(Engine::ExactSin(-1.5707964f), -1.0f);
}

TEST(ExactTrig, EveryAngleIsWithinAFloatStepOfTheTrueValue) {
    // A body's turn in a step (the physics asks up to an eighth of a turn) and whole turns on.
    for (float x = -40.0f; x <= 40.0f; x += 0.0037f) {
        ExpectWithinOneStep(Engine::ExactSin(x), NearestSin(x), x);
        ExpectWithinOneStep(Engine::ExactCos(x), NearestCos(x), x);
    }
    for (float x = 1e-6f; x < 0.4f; x *= 1.01f) {
        ExpectWithinOneStep(Engine::ExactSin(x), NearestSin(x), x);
        ExpectWithinOneStep(Engine::ExactSin(-x), NearestSin(-x), -x);
        ExpectWithinOneStep(Engine::ExactCos(x), NearestCos(x), x);
    }
}

TEST(ExactTrig, NoAngleGivesNoNumber) {
    for (float x : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(Engine::ExactSin(x)));
        EXPECT_TRUE(std::isnan(Engine::ExactCos(x)));
    }
}

}  // namespace
