#pragma once

#include <cstdint>

namespace Skarden {

// Rewarded-video progress towards one car.
struct CarUnlock {
    // CarData.Id.
    std::int32_t Id = 0;
    // Videos completed for this car so far; 1 when the entry is created.
    std::int32_t AdCount = 0;

    bool operator==(const CarUnlock&) const = default;
};

}  // namespace Skarden
