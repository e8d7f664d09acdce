/*
 * Slides a button's rectangle between a rest and a pressed anchored position. The first enabling
 * finds the rectangle and has GetValue read both positions a frame later; Down and Up then pass
 * the matching one to MoveTo.
 */
#include "game/screens/StereoscopicButton.hpp"

#include "engine/tween/Tweens.hpp"
#include "engine/ui/UiTweens.hpp"
#include "framework/core/UtilityScheduler.hpp"

namespace Skarden {

const Engine::FieldList<StereoscopicButton>& StereoscopicButton::Fields() {
    static const Engine::FieldList<StereoscopicButton> fields = [] {
        Engine::FieldList<StereoscopicButton> list;
        AddStereoscopicFields(list);
        return list;
    }();
    return fields;
}

void StereoscopicButton::OnEnable() {
    // Later enablings do not read again, so a button switched off while sunken does not take that
    // position for its rest.
    if (m_ValueRead) {
        return;
    }
    m_ValueRead = true;
    m_RectTransform = Owner().GetComponent<Engine::UiRect>();
    // A frame later, when layout has placed the button.
    const Engine::Ref<StereoscopicButton> self(this);
    StartTask(QuorvelFramework::Runtime::Utility::Scheduler::NextFrameMethod([self] {
        if (StereoscopicButton* button = self.Get()) {
            button->GetValue();
        }
    }));
}

void StereoscopicButton::GetValue() {
    if (Engine::UiRect* rect = Rect()) {
        UpVector2 = rect->AnchoredPosition();
        // With Delta 20, a rest position of (0, 50) gives a pressed one of (0, 30).
        DownVector2 = UpVector2 - glm::vec2(0.0f, Delta);
    }
}

void StereoscopicButton::MoveTo(const glm::vec2& to, float seconds) {
    Engine::UiRect* rect = Rect();
    if (rect == nullptr) {
        return;
    }
    Engine::Tweens& tweens = Engine::Tweens::Of(GetScene());
    tweens.Kill(*rect, true);
    Engine::AnchorPos(*rect, to, seconds).SetEase(Engine::Ease::Linear);
}

void StereoscopicButton::Down() {
    MoveTo(DownVector2, kDownSeconds);
}

void StereoscopicButton::Up() {
    MoveTo(UpVector2, kUpSeconds);
}

}  // namespace Skarden
