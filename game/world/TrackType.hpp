#pragma once

#include <cstdint>

namespace Skarden {

// How the camera rig follows the car.
enum class TrackType : int32_t {
    // A fixed distance behind the car along z; x and y are left alone (the run-up).
    Offset = 0,
    // Easing towards a point fixed relative to the car (from the jump on).
    Lerp = 1,
};

}  // namespace Skarden
