#pragma once

#include <cstdint>

namespace Skarden {

// What the round asks of the weather.
class EnvironmentPart {
  public:
    virtual ~EnvironmentPart() = default;
    // The player record is loaded with this many rounds played: pick the launch's weather
    // (once per launch).
    virtual void RandomWeather(std::int32_t gameCount) = 0;
};

}  // namespace Skarden
