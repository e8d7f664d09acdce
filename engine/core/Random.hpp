#pragma once

#include <cstdint>

namespace Engine {

// The engine's float generator: xorshift128 seeded through splitmix64, written out here so a
// seeded run replays the same numbers with any compiler or standard library.
// Not thread-safe; the shared instance belongs to the main thread.
class Random {
  public:
    // A generator seeded with the given value.
    explicit Random(std::uint32_t seed = 0);

    // The generator the engine and the framework share for float results.
    static Random& Shared();

    // Restart the sequence from the given seed.
    void SetSeed(std::uint32_t seed);
    // The next raw 32-bit output.
    std::uint32_t NextUInt();
    // A float in [0, 1]: both bounds can occur.
    float Value();
    // A float between min and max, both included (also when min > max).
    float Range(float min, float max);

  private:
    std::uint32_t m_X = 0;
    std::uint32_t m_Y = 0;
    std::uint32_t m_Z = 0;
    std::uint32_t m_W = 0;
};

}  // namespace Engine
