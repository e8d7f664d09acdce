/*
 * Pins down the random generator: equal seeds replay equal sequences, and Value and Range can
 * return both of their bounds but nothing outside them. The exact bounds are reached through two
 * known seeds, the inside through 10000 draws.
 */
#include "engine/core/Random.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Seeds whose first Value() is exactly 1 and exactly 0, found by search; they pin the bounds
// and also the algorithm, since any change to it moves them.
constexpr std::uint32_t SeedFirstValueOne = 16994429;
constexpr std::uint32_t SeedFirstValueZero = 8807505;

std::vector<std::uint32_t> Draw(Engine::Random& random, int count) {
    std::vector<std::uint32_t> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(random.NextUInt());
    }
    return values;
}

TEST(EngineRandom, SameSeedReplaysAndNeighbouringSeedsDiffer) {
    Engine::Random first(42);
    Engine::Random second(7);
    // The generator starts from another seed, so equality shows that SetSeed replaces the whole
    // state.
    second.SetSeed(42);
    EXPECT_EQ(Draw(first, 64), Draw(second, 64));

    Engine::Random neighbour(43);
    Engine::Random again(42);
    std::vector<std::uint32_t> a = Draw(again, 64);
    std::vector<std::uint32_t> b = Draw(neighbour, 64);
    int equal = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        equal += a[i] == b[i] ? 1 : 0;
    }
    EXPECT_EQ(equal, 0);
}

TEST(EngineRandom, ValueReachesBothBoundsAndStaysInside) {
    Engine::Random one(SeedFirstValueOne);
    EXPECT_EQ(one.Value(), 1.0f);
    Engine::Random zero(SeedFirstValueZero);
    EXPECT_EQ(zero.Value(), 0.0f);

    Engine::Random random(1);
    for (int i = 0; i < 10000; ++i) {
        float value = random.Value();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }
}

TEST(EngineRandom, RangeIncludesBothBoundsInEitherOrder) {
    Engine::Random top(SeedFirstValueOne);
    // Computing low + 1 * (high - low) in floats can miss high by a rounding step; the bound
    // itself is required.
    EXPECT_EQ(top.Range(-0.1f, 0.7f), 0.7f);
    Engine::Random bottom(SeedFirstValueZero);
    EXPECT_EQ(bottom.Range(-0.1f, 0.7f), -0.1f);
    Engine::Random reversed(SeedFirstValueOne);
    // With reversed arguments a value of 1 still lands on the second one, 2.
    EXPECT_EQ(reversed.Range(5.0f, 2.0f), 2.0f);

    Engine::Random random(3);
    for (int i = 0; i < 10000; ++i) {
        // Only some 335 floats lie between these bounds, so a rounding slip would soon fall
        // outside.
        float value = random.Range(0.3f, 0.30001f);
        ASSERT_GE(value, 0.3f);
        ASSERT_LE(value, 0.30001f);
    }
}

}  // namespace
