/*
 * Names the weather states, with fixed int32_t values from 0 to 2.
 */
#pragma once

#include <cstdint>

namespace Skarden {

enum class WeatherType : int32_t {
    Sunny = 0,
    Rain = 1,
    Thunderstorm = 2,
};

}  // namespace Skarden
