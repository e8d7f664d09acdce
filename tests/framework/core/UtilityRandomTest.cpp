/*
 * Checks which values the Random utility can return, where each range ends and which inputs throw.
 * The draws are static calls on shared generator state, so the fixture reseeds before each test
 * and results don't depend on the tests run earlier. Integer ranges are checked by gathering many
 * draws into a set and comparing it with the exact set of possible values. Replay and shuffle
 * tests set their own seed, and the float test seeds the engine's shared generator directly to
 * force an extreme draw.
 */
#include "framework/core/UtilityRandom.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

#include "engine/core/Random.hpp"
#include "framework/core/Extension.hpp"

namespace Testing {
// The values are negative and far apart on purpose: a draw between the smallest and largest number
// would give undeclared values such as 0, which the enumeration test would notice.
enum class Lane { Left = -3, Middle = 10, Right = 99 };
}  // namespace Testing

template <>
struct QuorvelFramework::Runtime::EnumTraits<Testing::Lane> {
    static constexpr std::array Values{Testing::Lane::Left, Testing::Lane::Middle,
                                       Testing::Lane::Right};
};

namespace {

using QuorvelFramework::Runtime::Extension;
using QuorvelFramework::Runtime::Utility::Random;

// A seed of the engine's generator whose first value is exactly 1.
constexpr std::uint32_t EngineSeedFirstValueOne = 16994429;

// Returns the distinct values drawn. Since duplicates collapse, equality with an expected set
// proves both that each value turned up and that nothing else did. Results widen to 64 bits so
// that one set type serves both integer widths.
template <typename Draw>
std::set<std::int64_t> Seen(int draws, Draw draw) {
    std::set<std::int64_t> seen;
    for (int i = 0; i < draws; ++i) {
        seen.insert(draw());
    }
    return seen;
}

class UtilityRandom : public ::testing::Test {
  protected:
    // With a fixed seed, a check that each value turns up at least once gives the same result on
    // each run.
    void SetUp() override { Random::SetSeed(20240601); }
};

TEST_F(UtilityRandom, IntegerRangesExcludeTheUpperBoundInclusiveOnesReachIt) {
    EXPECT_EQ(Seen(2000, [] { return Random::GetRandom(0, 3); }),
              (std::set<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(Seen(2000, [] { return Random::GetRandom(3); }), (std::set<std::int64_t>{0, 1, 2}));
    // Here the bounds may come in either order, and the larger one is excluded: (5, 2) gives 2, 3
    // and 4. GetRandom, in contrast, throws when its bounds are reversed.
    EXPECT_EQ(Seen(2000, [] { return Random::GetRandomInRange(5, 2); }),
              (std::set<std::int64_t>{2, 3, 4}));
    EXPECT_EQ(Seen(2000, [] { return Random::GetRandomInclusive(-1, 1); }),
              (std::set<std::int64_t>{-1, 0, 1}));
    EXPECT_EQ(Seen(2000, [] { return Extension::Random(glm::ivec2(2, 4)); }),
              (std::set<std::int64_t>{2, 3, 4}));
    // The 64-bit overload stops short of its upper bound, unlike the 32-bit one above: 0 to 3
    // gives only 0, 1 and 2.
    EXPECT_EQ(
        Seen(2000, [] { return Random::GetRandomInclusive(std::int64_t{0}, std::int64_t{3}); }),
        (std::set<std::int64_t>{0, 1, 2}));
    // An empty range is not an error: it gives back its lower bound.
    EXPECT_EQ(Random::GetRandom(7, 7), 7);
    EXPECT_EQ(Random::GetRandom(0), 0);
}

TEST_F(UtilityRandom, IntegerRangesHoldAtTheLimitsOfTheirType) {
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 200; ++i) {
        // This range holds 2^32 values, one more than 32 bits can count, so a width computed in 32
        // bits would wrap to zero. Seeing both signs shows that the draw covers both halves.
        std::int32_t value = Random::GetRandomInclusive(Min, Max);
        negative = negative || value < 0;
        positive = positive || value > 0;
        ASSERT_LT(Random::GetRandom(Max - 1, Max), Max);
        ASSERT_GE(Random::GetRandom(), 0);
        ASSERT_LT(Random::GetRandom(), Max);
        std::int64_t wide = Random::GetRandomInclusive(std::numeric_limits<std::int64_t>::min(),
                                                       std::numeric_limits<std::int64_t>::max());
        ASSERT_LT(wide, std::numeric_limits<std::int64_t>::max());
        // A negative 64-bit limit is accepted and gives values above -1000 up to 0, while the
        // 32-bit GetRandom(-1) throws.
        std::int64_t scaled = Random::GetRandom(std::int64_t{-1000});
        ASSERT_LE(scaled, 0);
        ASSERT_GT(scaled, -1000);
    }
    EXPECT_TRUE(negative && positive);
}

TEST_F(UtilityRandom, ReversedIntegerRangesAreRefused) {
    EXPECT_THROW(Random::GetRandom(5, 4), std::invalid_argument);
    EXPECT_THROW(Random::GetRandom(-1), std::invalid_argument);
    EXPECT_THROW(Random::GetRandomInclusive(1, 0), std::invalid_argument);
    EXPECT_THROW(Random::GetRandomInclusive(std::int64_t{1}, std::int64_t{0}),
                 std::invalid_argument);
}

TEST_F(UtilityRandom, FloatRangesIncludeBothBounds) {
    // Each draw moves the generator on, so the seed is set again before each exact check. A first
    // value of 1 lands on the upper bound: 0 + 1 * (3 - 0) = 3.
    Engine::Random::Shared().SetSeed(EngineSeedFirstValueOne);
    EXPECT_EQ(Random::GetRandom(0.0f, 3.0f), 3.0f);
    Engine::Random::Shared().SetSeed(EngineSeedFirstValueOne);
    EXPECT_EQ(Random::GetRandomInRange(3.0f, 0.5f), 3.0f);
    Engine::Random::Shared().SetSeed(EngineSeedFirstValueOne);
    EXPECT_EQ(Extension::Random(glm::vec2(-5.0f, 0.0f)), 0.0f);
    for (int i = 0; i < 1000; ++i) {
        float value = Random::GetRandom(0.0f, 3.0f);
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 3.0f);
    }
}

TEST_F(UtilityRandom, ProbabilityOfZeroNeverAndOfOneHundredAlways) {
    for (int i = 0; i < 1000; ++i) {
        // The integer overload counts in percent and the floating-point one in fractions, so 100
        // and 1.0 both mean certainty.
        ASSERT_FALSE(Random::Probability(0));
        ASSERT_TRUE(Random::Probability(100));
        ASSERT_FALSE(Random::Probability(0.0));
        ASSERT_TRUE(Random::Probability(1.0));
    }
}

TEST_F(UtilityRandom, SeedingReplaysEveryKindOfResult) {
    // Reseeds on each call and then draws in a fixed order, so two calls match only if each kind
    // of draw takes its randomness from the seeded state.
    auto run = [] {
        Random::SetSeed(77);
        std::vector<std::int64_t> values;
        values.push_back(Random::GetRandom(1000));
        values.push_back(Random::GetRandom(std::int64_t{1} << 40));
        values.push_back(static_cast<std::int64_t>(Random::GetRandomDouble() * 1e9));
        std::array<std::uint8_t, 7> bytes{};
        Random::GetRandomBytes(bytes);
        values.insert(values.end(), bytes.begin(), bytes.end());
        std::vector<int> list(20);
        std::iota(list.begin(), list.end(), 0);
        Random::RealRandomList(list);
        values.insert(values.end(), list.begin(), list.end());
        return values;
    };
    EXPECT_EQ(run(), run());
}

TEST_F(UtilityRandom, ShuffleSwapsFromTheLastPositionDown) {
    std::vector<int> list(10);
    std::iota(list.begin(), list.end(), 0);
    Random::SetSeed(5);
    Random::RealRandomList(list);

    std::vector<int> expected(10);
    std::iota(expected.begin(), expected.end(), 0);
    Random::SetSeed(5);
    // Repeats the shuffle by hand from the same seed. For k = 10 it swaps position 9 with a draw
    // from 0 to 9, then goes down to k = 2. RealRandomList must make the same draws in the same
    // order, so a changed loop direction or an extra draw fails here.
    for (std::size_t k = expected.size(); k > 1; --k) {
        std::swap(expected[k - 1],
                  expected[static_cast<std::size_t>(Random::GetRandom(static_cast<int>(k)))]);
    }
    EXPECT_EQ(list, expected);

    std::array<int, 4> array{1, 2, 3, 4};
    // A count of 2 shuffles the first two elements and leaves the rest in place; a count above the
    // size of 4 throws.
    Random::RealRandomArray(std::span<int>(array), 2);
    EXPECT_EQ(array[2], 3);
    EXPECT_EQ(array[3], 4);
    EXPECT_THROW(Random::RealRandomArray(std::span<int>(array), 5), std::out_of_range);
}

TEST_F(UtilityRandom, EnumerationPicksOnlyDeclaredValues) {
    std::set<Testing::Lane> seen;
    for (int i = 0; i < 300; ++i) {
        seen.insert(Random::GetRandom<Testing::Lane>());
    }
    EXPECT_EQ(seen, (std::set<Testing::Lane>{Testing::Lane::Left, Testing::Lane::Middle,
                                             Testing::Lane::Right}));
}

TEST_F(UtilityRandom, SequenceFillsOnFirstUseAndWrapsItsIndex) {
    // Asked for before Sequence() is touched, so this call itself has to fill the sequence.
    std::int32_t first = Random::GetSequenceValue(3);
    const std::vector<std::int32_t>& sequence = Random::Sequence();
    ASSERT_EQ(sequence.size(), Random::SequenceCapacity);
    EXPECT_TRUE(
        std::all_of(sequence.begin(), sequence.end(), [](int v) { return v >= 0 && v < 100; }));
    EXPECT_EQ(first, sequence[3]);
    // Index 103 wraps round to the same element as index 3.
    EXPECT_EQ(Random::GetSequenceValue(103), first);
    EXPECT_THROW(Random::GetSequenceValue(-1), std::out_of_range);
    Random::RandomSequence();
    EXPECT_EQ(Random::Sequence().size(), Random::SequenceCapacity);
}

}  // namespace
