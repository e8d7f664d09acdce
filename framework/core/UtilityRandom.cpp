/*
 * Draws integers, doubles, bytes and chance checks from one process-wide generator, which is
 * seeded from the clock on first use unless SetSeed has filled its slot. 32-bit ranges use
 * unbiased whole draws, while 64-bit ranges scale a random double. Float ranges come from the
 * engine's shared generator, not the one SetSeed replaces. A cached sequence of values from 0 to
 * 99 is filled from the local generator and stays as it is after a reseed.
 */
#include "framework/core/UtilityRandom.hpp"

#include <chrono>
#include <limits>
#include <optional>

#include "engine/core/Random.hpp"

namespace QuorvelFramework::Runtime::Utility {

namespace {

// PCG32 (XSH RR output over a 64-bit linear congruential state), written out so that a
// seed gives the same numbers with any standard library.
class IntegerGenerator {
  public:
    // The first step moves the zero state to Increment, the seed is added, and the second step
    // mixes it in. Going through uint32 avoids sign extension, so -1 adds 4294967295.
    explicit IntegerGenerator(std::int32_t seed) {
        Next();
        m_State += static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed));
        Next();
    }

    // The output comes from the state before the step: its top five bits choose how far the mixed
    // word is rotated right. The mask turns a left shift of 32, undefined for a 32-bit value, into
    // 0 when the rotation is 0.
    std::uint32_t Next() {
        std::uint64_t old = m_State;
        m_State = old * 6364136223846793005ull + Increment;
        auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rotation = static_cast<std::uint32_t>(old >> 59u);
        return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
    }

    // Uniform in [0, bound) for a bound up to 2^32, without modulo bias.
    std::uint32_t Below(std::uint64_t bound) {
        // Only a bound of 2^32 gets here, as from the full int32 range, and it would become 0 in
        // the cast below.
        if (bound > std::numeric_limits<std::uint32_t>::max()) {
            return Next();
        }
        auto range = static_cast<std::uint32_t>(bound);
        std::uint64_t product = std::uint64_t{Next()} * range;
        auto low = static_cast<std::uint32_t>(product);
        if (low < range) {
            // This is 2^32 modulo range, the number of surplus low words that would favour some
            // results. For a bound of 100 it is 96, so draws whose low word is under 96 are
            // repeated.
            std::uint32_t threshold = (0u - range) % range;
            while (low < threshold) {
                product = std::uint64_t{Next()} * range;
                low = static_cast<std::uint32_t>(product);
            }
        }
        return static_cast<std::uint32_t>(product >> 32u);
    }

    // 53 random bits as a double in [0, 1).
    double NextDouble() {
        // 27 high bits and 26 low bits make 53; separate statements fix which draw supplies which
        // half.
        std::uint64_t high = Next() >> 5u;
        std::uint64_t low = Next() >> 6u;
        return static_cast<double>((high << 26u) | low) / 9007199254740992.0;
    }

  private:
    static constexpr std::uint64_t Increment = 1442695040888963407ull;
    std::uint64_t m_State = 0;
};

// The low 32 bits of the wall clock in 100-nanosecond ticks.
std::int32_t ClockSeed() {
    auto ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Keeping 32 bits makes the seed repeat after about 429 seconds of clock time.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks)));
}

std::optional<IntegerGenerator>& GeneratorSlot() {
    static std::optional<IntegerGenerator> generator;
    return generator;
}

IntegerGenerator& Generator() {
    auto& generator = GeneratorSlot();
    if (!generator) {
        generator.emplace(ClockSeed());
    }
    return *generator;
}

// Reserved up front, so refilling to SequenceCapacity does not reallocate.
std::vector<std::int32_t>& SharedSequence() {
    static std::vector<std::int32_t> sequence = [] {
        std::vector<std::int32_t> empty;
        empty.reserve(Random::SequenceCapacity);
        return empty;
    }();
    return sequence;
}

void RequireOrdered(std::int64_t minValue, std::int64_t maxValue, const char* operation) {
    if (minValue > maxValue) {
        throw std::invalid_argument(std::string(operation) + ": minValue " +
                                    std::to_string(minValue) + " is above maxValue " +
                                    std::to_string(maxValue));
    }
}

// unit × span truncated, kept below span where the rounding of the product would reach it.
std::uint64_t ScaledBelow(double unit, std::uint64_t span) {
    // With unit 0.5 and span 7 the result is 3; a span of 0 takes the branch below and gives 0.
    double scaled = unit * static_cast<double>(span);
    if (scaled >= static_cast<double>(span)) {
        return span == 0 ? 0 : span - 1;
    }
    return static_cast<std::uint64_t>(scaled);
}

// Unsigned subtraction gives the right distance even where a signed one would overflow: -5 to 3 is
// 8. Needs minValue <= maxValue.
std::uint64_t Distance(std::int64_t minValue, std::int64_t maxValue) {
    return static_cast<std::uint64_t>(maxValue) - static_cast<std::uint64_t>(minValue);
}

std::int64_t Offset(std::int64_t base, std::uint64_t step) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(base) + step);
}

}  // namespace

// Restarts the generator from the seed, so the same calls in the same order repeat their results.
void Random::SetSeed(std::int32_t seed) {
    GeneratorSlot().emplace(seed);
}

std::int32_t Random::GetRandom() {
    return static_cast<std::int32_t>(Generator().Below(std::numeric_limits<std::int32_t>::max()));
}

std::int32_t Random::GetRandom(std::int32_t maxValue) {
    if (maxValue < 0) {
        throw std::invalid_argument("GetRandom: maxValue " + std::to_string(maxValue) +
                                    " is negative");
    }
    return GetRandom(0, maxValue);
}

// Unlike the 32-bit overload, this accepts a negative maxValue and mirrors the range: for -10, a
// unit of 0.55 scales to 5 and returns -5, so results run from -9 to 0.
std::int64_t Random::GetRandom(std::int64_t maxValue) {
    double unit = GetRandomDouble();
    if (maxValue >= 0) {
        return static_cast<std::int64_t>(ScaledBelow(unit, static_cast<std::uint64_t>(maxValue)));
    }
    return Offset(0, 0u - ScaledBelow(unit, Distance(maxValue, 0)));
}

std::int32_t Random::GetRandom(std::int32_t minValue, std::int32_t maxValue) {
    RequireOrdered(minValue, maxValue, "GetRandom");
    // Equal bounds return without consuming a draw.
    if (minValue == maxValue) {
        return minValue;
    }
    return static_cast<std::int32_t>(
        Offset(minValue, Generator().Below(Distance(minValue, maxValue))));
}

float Random::GetRandom(float minValue, float maxValue) {
    return Engine::Random::Shared().Range(minValue, maxValue);
}

std::int32_t Random::GetRandomInclusive(std::int32_t minValue, std::int32_t maxValue) {
    RequireOrdered(minValue, maxValue, "GetRandomInclusive");
    // The extra 1 brings maxValue into reach: 1 to 6 asks for Below(6), giving 0 to 5 before the
    // offset. The sum is 64-bit, so the full int32 range does not wrap.
    return static_cast<std::int32_t>(
        Offset(minValue, Generator().Below(Distance(minValue, maxValue) + 1u)));
}

std::int64_t Random::GetRandomInclusive(std::int64_t minValue, std::int64_t maxValue) {
    RequireOrdered(minValue, maxValue, "GetRandomInclusive");
    return Offset(minValue, ScaledBelow(GetRandomDouble(), Distance(minValue, maxValue)));
}

// Accepts the bounds in either order; the larger is excluded unless both are equal, so 5 and 2
// give 2 to 4.
std::int32_t Random::GetRandomInRange(std::int32_t value1, std::int32_t value2) {
    return value1 <= value2 ? GetRandom(value1, value2) : GetRandom(value2, value1);
}

float Random::GetRandomInRange(float value1, float value2) {
    return value1 <= value2 ? GetRandom(value1, value2) : GetRandom(value2, value1);
}

double Random::GetRandomDouble() {
    return Generator().NextDouble();
}

// Each draw fills four bytes, lowest first, whatever the machine's byte order. Six bytes take two
// draws, and the second one's upper half is dropped.
void Random::GetRandomBytes(std::span<std::uint8_t> buffer) {
    IntegerGenerator& generator = Generator();
    for (std::size_t i = 0; i < buffer.size(); i += 4) {
        std::uint32_t bits = generator.Next();
        for (std::size_t j = i; j < buffer.size() && j < i + 4; ++j) {
            buffer[j] = static_cast<std::uint8_t>(bits >> (8u * (j - i)));
        }
    }
}

// A percentage: 30 succeeds for draws 0 to 29, 0 or less never does, and 100 or more always does.
bool Random::Probability(std::int32_t value) {
    return GetRandom(100) < value;
}

bool Random::Probability(double value) {
    return GetRandomDouble() < value;
}

void Random::RandomSequence() {
    std::vector<std::int32_t>& sequence = SharedSequence();
    sequence.clear();
    for (std::size_t i = 0; i < SequenceCapacity; ++i) {
        sequence.push_back(GetRandom(100));
    }
}

std::int32_t Random::GetSequenceValue(std::int32_t index) {
    if (index < 0) {
        throw std::out_of_range("GetSequenceValue: index " + std::to_string(index) +
                                " is negative");
    }
    // The first read fills the sequence and so advances the generator; larger indexes wrap around
    // its length.
    if (SharedSequence().empty()) {
        RandomSequence();
    }
    const std::vector<std::int32_t>& sequence = SharedSequence();
    return sequence[static_cast<std::size_t>(index) % sequence.size()];
}

// Returns the live vector, empty until it is first filled and rewritten by each RandomSequence
// call.
const std::vector<std::int32_t>& Random::Sequence() {
    return SharedSequence();
}

}  // namespace QuorvelFramework::Runtime::Utility
