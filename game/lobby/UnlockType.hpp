#pragma once

#include <cstdint>

namespace Skarden {

// How a car is obtained; what its CarData.UnlockValue means follows from it.
enum class UnlockType : std::int32_t {
    // UnlockValue rewarded videos completed.
    Ads = 0,
    // A best distance of UnlockValue metres (UserData.BestScore).
    Distance = 1,
    // Owned by every player from the first launch; UnlockValue unused.
    Exclusive = 2,
};

}  // namespace Skarden
