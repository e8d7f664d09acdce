#pragma once

#include <cstdint>

namespace Engine {

// Easing curves: how a tween's progress (0 at its start, 1 at its end) maps onto the distance
// covered between its start and end values. "In" curves start slowly, "Out" curves end slowly.
// Back and Elastic overshoot, so their values leave [0, 1] on the way.
enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The easing every tween gets unless told otherwise: a move that slows into its end value, which
// is what the game's unqualified tweens (toasts, scale pops, counters) are written against.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Evaluate an easing curve; progress is clamped to [0, 1] and the ends map exactly to 0 and 1.
float EvaluateEase(Ease ease, float progress);

}  // namespace Engine
