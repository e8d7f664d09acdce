#pragma once

#include <glm/glm.hpp>

#include "engine/tween/Tween.hpp"
#include "engine/ui/UiRect.hpp"

namespace Engine {

// Tweens of a UI rectangle's anchored position in its scene's tween system. The rectangle is
// the target: Tweens::Kill(rect) stops them, and they end quietly when it is destroyed.

// Move the anchored position to `to` over `duration` seconds.
Tween AnchorPos(UiRect& rect, const glm::vec2& to, float duration);
// Move one axis of the anchored position; the other axis is left as it is each update.
Tween AnchorPosX(UiRect& rect, float to, float duration);
Tween AnchorPosY(UiRect& rect, float to, float duration);

}  // namespace Engine
