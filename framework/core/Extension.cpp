/*
 * Small helpers for ranges, dates and list picks. The index functions check their input and throw
 * before the GetRandom templates touch the list.
 */
#include "framework/core/Extension.hpp"

#include <limits>

#include "framework/core/UtilityRandom.hpp"

namespace QuorvelFramework::Runtime {

float Extension::Random(glm::vec2 range) {
    return Utility::Random::GetRandom(range.x, range.y);
}

std::int32_t Extension::Random(glm::ivec2 range) {
    return Utility::Random::GetRandomInclusive(range.x, range.y);
}

std::int32_t Extension::Random(glm::ivec2 range, float random) {
    // Widened first because the difference may not fit 32 bits: from -2000000000 to 2000000000 it
    // is 4000000000.
    float span = static_cast<float>(std::int64_t{range.y} - range.x);
    float share = random / 100.0f * span;
    // The cast drops the fraction: for (10, 20) and 37 the share is 3.7 and the result 13.
    return range.x + static_cast<std::int32_t>(share);
}

float Extension::Random(glm::vec2 range, float random) {
    return range.x + (range.y - range.x) * random / 100.0f;
}

bool Extension::IsInRange(glm::ivec2 range, std::int32_t value) {
    return range.x <= value && value <= range.y;
}

bool Extension::IsInRange(glm::vec2 range, float value) {
    return range.x <= value && value <= range.y;
}

bool Extension::IsYesterday(Utility::LocalDateTime d1, Utility::LocalDateTime d2) {
    // An earlier year, or an earlier day of the same year, is exactly an earlier date.
    using std::chrono::days;
    // Flooring removes the time of day, so two times on the same date are not earlier than each
    // other.
    return std::chrono::floor<days>(d2) < std::chrono::floor<days>(d1);
}

std::size_t Extension::RandomIndex(std::size_t count) {
    if (count == 0) {
        throw std::out_of_range("GetRandom: the list is empty");
    }
    // The generator takes an int32, so a larger count would not survive the cast below.
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::out_of_range("GetRandom: the list is too long to pick from");
    }
    return static_cast<std::size_t>(Utility::Random::GetRandom(static_cast<std::int32_t>(count)));
}

std::size_t Extension::ModuloIndex(std::size_t count, std::int32_t randomValue) {
    if (count == 0) {
        throw std::out_of_range("GetRandom: the list is empty");
    }
    if (randomValue < 0) {
        throw std::out_of_range("GetRandom: randomValue " + std::to_string(randomValue) +
                                " is negative");
    }
    // With 3 elements, 7 picks index 1.
    return static_cast<std::size_t>(randomValue) % count;
}

}  // namespace QuorvelFramework::Runtime
