/*
 * Plays the press effect by tweening one number, the local scale's x, and writing each step to
 * both the transform and the rectangle's size. A press at rest first records the unscaled size,
 * and each step multiplies that record, so rounding and repeated presses do not add up.
 */
#include "game/screens/ScaleButton.hpp"

#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/UiRect.hpp"

namespace Skarden {

const Engine::FieldList<ScaleButton>& ScaleButton::Fields() {
    static const Engine::FieldList<ScaleButton> fields;
    return fields;
}

void ScaleButton::OnPointerDown(const Engine::Ui::PointerEvent&) {
    const Engine::UiRect* rect = Owner().GetComponent<Engine::UiRect>();
    // A press at 0.95, while the button is still growing back, must not take the shrunken size as
    // the rest size. With a rest width of 200, the pressed width is 180.
    if (rect != nullptr && Owner().GetTransform().LocalScale().x == 1.0f) {
        m_RestSize = rect->SizeDelta();
        m_RestRead = true;
    }
    ScaleTo(kPressedScale, kDownSeconds);
}

void ScaleButton::OnPointerUp(const Engine::Ui::PointerEvent&) {
    ScaleTo(1.0f, kUpSeconds);
}

// A release during the shrink turns it round from where it is.
void ScaleButton::ScaleTo(float scale, float seconds) {
    m_Tween.Kill();
    const Engine::Ref<ScaleButton> self(this);
    m_Tween = Engine::Tweens::Of(GetScene())
                  .Value<float>(
                      Owner().GetTransform().LocalScale().x, scale, seconds,
                      [self](const float& value) {
                          if (ScaleButton* button = self.Get()) {
                              button->SetScale(value);
                          }
                      },
                      this);
}

void ScaleButton::SetScale(float scale) {
    Owner().GetTransform().SetLocalScale(glm::vec3(scale));
    if (auto* rect = Owner().GetComponent<Engine::UiRect>(); rect != nullptr && m_RestRead) {
        rect->SetSizeDelta(m_RestSize * scale);
    }
}

}  // namespace Skarden
