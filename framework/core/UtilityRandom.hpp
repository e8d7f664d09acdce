#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/EnumTraits.hpp"

namespace QuorvelFramework::Runtime::Utility {

// Random numbers for game code. Integer results (and doubles and bytes) come from one shared
// generator, seeded at first use from the clock or by SetSeed; float results come from the
// engine's generator (Engine::Random::Shared()), which is seeded separately. Both are fixed
// algorithms, so a seeded run replays exactly. Shared without locks: main thread only.
// Integer ranges whose lower bound lies above the upper one, and a negative int32 maximum,
// throw std::invalid_argument; float ranges accept their bounds in either order.
class Random {
  public:
    // Capacity of the shared sequence that RandomSequence fills.
    static constexpr std::size_t SequenceCapacity = 100;

    // Replace the integer generator by one seeded with `seed`.
    static void SetSeed(std::int32_t seed);

    // A non-negative int32 below the int32 maximum.
    static std::int32_t GetRandom();
    // An int32 in [0, maxValue); 0 when maxValue is 0.
    static std::int32_t GetRandom(std::int32_t maxValue);
    // A double in [0, 1) times maxValue, truncated (so of maxValue's sign, never maxValue).
    static std::int64_t GetRandom(std::int64_t maxValue);
    // An int32 in [minValue, maxValue): the upper bound is excluded (minValue when equal).
    static std::int32_t GetRandom(std::int32_t minValue, std::int32_t maxValue);
    // A float in [minValue, maxValue]: both bounds included.
    static float GetRandom(float minValue, float maxValue);
    // An int32 in [minValue, maxValue].
    static std::int32_t GetRandomInclusive(std::int32_t minValue, std::int32_t maxValue);
    // minValue plus a double in [0, 1) times the distance, truncated: never maxValue itself
    // (unless both are equal).
    static std::int64_t GetRandomInclusive(std::int64_t minValue, std::int64_t maxValue);
    // An int32 in [smaller, larger) of the two.
    static std::int32_t GetRandomInRange(std::int32_t value1, std::int32_t value2);
    // A float in [smaller, larger] of the two.
    static float GetRandomInRange(float value1, float value2);
    // A double in [0, 1).
    static double GetRandomDouble();
    // Fill the buffer with random bytes.
    static void GetRandomBytes(std::span<std::uint8_t> buffer);

    // One of the enumeration's declared values, uniformly.
    template <ListedEnum T>
    static T GetRandom() {
        const auto& values = EnumTraits<T>::Values;
        return values[static_cast<std::size_t>(
            GetRandom(static_cast<std::int32_t>(values.size())))];
    }

    // Shuffle the first `length` elements in place: from the last position down to the
    // second, swap position k-1 with a uniform position in [0, k).
    template <typename T>
    static void RealRandomArray(std::span<T> array, std::size_t length) {
        if (length > array.size()) {
            throw std::out_of_range("RealRandomArray: length " + std::to_string(length) +
                                    " exceeds the array of " + std::to_string(array.size()));
        }
        for (std::size_t k = length; k > 1; --k) {
            auto j = static_cast<std::size_t>(GetRandom(static_cast<std::int32_t>(k)));
            std::swap(array[k - 1], array[j]);
        }
    }
    template <typename T>
    static void RealRandomList(std::vector<T>& list) {
        RealRandomArray(std::span<T>(list), list.size());
    }

    // GetRandom(100) < value: `value` is a percentage (0 never, 100 always).
    static bool Probability(std::int32_t value);
    // GetRandomDouble() < value.
    static bool Probability(double value);

    // Replace the shared sequence by SequenceCapacity values of GetRandom(100).
    static void RandomSequence();
    // Element (index modulo its length) of the sequence, filling it first when empty.
    // Throws std::out_of_range for a negative index.
    static std::int32_t GetSequenceValue(std::int32_t index);
    static const std::vector<std::int32_t>& Sequence();
};

}  // namespace QuorvelFramework::Runtime::Utility
