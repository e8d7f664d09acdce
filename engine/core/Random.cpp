#include "engine/core/Random.hpp"

#include <algorithm>

namespace Engine {

namespace {
// The top 23 bits of an output, divided by their largest value, so Value() reaches 1 exactly.
constexpr std::uint32_t ValueSteps = (1u << 23) - 1u;
}  // namespace

Random::Random(std::uint32_t seed) {
    SetSeed(seed);
}

Random& Random::Shared() {
    static Random shared(0);
    return shared;
}

void Random::SetSeed(std::uint32_t seed) {
    // Spread the seed over the four words with splitmix64, so that neighbouring seeds give
    // unrelated sequences; splitmix64 never yields two zero outputs in a row, and xorshift
    // only needs one non-zero word.
    std::uint64_t state = seed;
    auto next = [&state] {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30u)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27u)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31u);
    };
    std::uint64_t first = next();
    std::uint64_t second = next();
    m_X = static_cast<std::uint32_t>(first);
    m_Y = static_cast<std::uint32_t>(first >> 32u);
    m_Z = static_cast<std::uint32_t>(second);
    m_W = static_cast<std::uint32_t>(second >> 32u);
}

std::uint32_t Random::NextUInt() {
    std::uint32_t t = m_X ^ (m_X << 11u);
    m_X = m_Y;
    m_Y = m_Z;
    m_Z = m_W;
    m_W = m_W ^ (m_W >> 19u) ^ t ^ (t >> 8u);
    return m_W;
}

float Random::Value() {
    return static_cast<float>(NextUInt() >> 9u) / static_cast<float>(ValueSteps);
}

float Random::Range(float min, float max) {
    float t = Value();
    if (t >= 1.0f) {
        return max;
    }
    float result = min + (max - min) * t;
    // Rounding of the sum may step just past the far bound; keep the promise of the range.
    return std::clamp(result, std::min(min, max), std::max(min, max));
}

}  // namespace Engine
