/*
 * Builds tweens that read and write a rectangle's anchored position through small functions, with
 * both single-axis versions sharing one helper.
 */
#include "engine/ui/UiTweens.hpp"

#include "engine/tween/Tweens.hpp"

namespace Engine {

namespace {

// Axis 0 is x and 1 is y. Each update reads the whole position again and replaces one component,
// so an x tween and a y tween can run on the same rectangle without undoing each other.
Tween AnchorPosAxis(UiRect& rect, int axis, float to, float duration) {
    UiRect* target = &rect;
    return Tweens::Of(rect.GetScene())
        .To<float>([target, axis] { return target->AnchoredPosition()[axis]; },
                   [target, axis](const float& value) {
                       glm::vec2 position = target->AnchoredPosition();
                       position[axis] = value;
                       target->SetAnchoredPosition(position);
                   },
                   to, duration, target);
}

}  // namespace

Tween AnchorPos(UiRect& rect, const glm::vec2& to, float duration) {
    UiRect* target = &rect;
    return Tweens::Of(rect.GetScene())
        .To<glm::vec2>([target] { return target->AnchoredPosition(); },
                       [target](const glm::vec2& value) { target->SetAnchoredPosition(value); }, to,
                       duration, target);
}

Tween AnchorPosX(UiRect& rect, float to, float duration) {
    return AnchorPosAxis(rect, 0, to, duration);
}

Tween AnchorPosY(UiRect& rect, float to, float duration) {
    return AnchorPosAxis(rect, 1, to, duration);
}

}  // namespace Engine
