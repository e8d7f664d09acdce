/*
 * Coaches the player in three car states by combining a hint object, a hole in the mask and a
 * bouncing arrow. Display is the entry point: it sets the pieces for the state, then switches the
 * whole overlay on or off. ControlMask stores the hole in the mask's material values, where
 * CircleScreenPos and CircleWidth read it back. Unset references are skipped, so an overlay with
 * missing pieces still shows the rest.
 */
#include "game/round/Tutorials.hpp"

#include "engine/tween/Tweens.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/UiTweens.hpp"
#include "game/Game.hpp"
#include "game/round/CarStateHud.hpp"

namespace Skarden {

const Engine::FieldList<Tutorials>& Tutorials::Fields() {
    static const auto fields = Engine::FieldList<Tutorials>()
                                   .Field("Hud", &Tutorials::Hud)
                                   .Field("Arrow", &Tutorials::Arrow)
                                   .Field("Mask", &Tutorials::Mask)
                                   .Field("FirstAccelerate", &Tutorials::FirstAccelerate)
                                   .Field("SecondAccelerate", &Tutorials::SecondAccelerate)
                                   .Field("Jump", &Tutorials::Jump);
    return fields;
}

void Tutorials::ShowHint(Engine::Ref<Engine::SceneObject>& hint, bool show) {
    if (Engine::SceneObject* object = hint.Get()) {
        object->SetActive(show);
    }
}

void Tutorials::ShowArrow(bool show) {
    if (Engine::UiRect* arrow = Arrow.Get()) {
        arrow->Owner().SetActive(show);
    }
}

// Hiding takes the same branch as showing, so pass the state that was shown: only that state's
// hint is switched off. A state without a case just toggles the overlay.
void Tutorials::Display(bool show, CarState state) {
    HUDComponent* hud = Hud.Get();
    Engine::Ui::Canvas* canvas = hud != nullptr ? hud->Canvas() : nullptr;
    switch (state) {
        case CarState::FirstAccelerate:
            ShowArrow(false);
            ShowHint(FirstAccelerate, show);
            // A radius of 0 removes a hole left by an earlier hint.
            ControlMask(glm::vec3(0.0f), 0.0f);
            break;
        case CarState::SecondAccelerate: {
            ShowArrow(true);
            ShowHint(SecondAccelerate, show);
            auto* carHud = dynamic_cast<CarStateHud*>(Game::CarStateHudSlot().Find());
            // This leaves only the switch: the hint and the final SetActive still apply, while the
            // mask and the arrow's position keep their earlier values.
            if (carHud == nullptr || canvas == nullptr) {
                break;
            }
            // The ring's point with the origin at the bottom left, the HUD canvas's own origin.
            const glm::vec2 pixel = carHud->ClickRingScreenPoint();
            const glm::vec2 ring(pixel.x, canvas->PixelOrigin().y - pixel.y);
            // The mask works in screen pixels and the arrow in canvas units, so one multiplies by
            // the scale factor and the other divides. With a factor of 2 and the ring at (600,
            // 400), the hole's radius is 400 pixels and the arrow starts at (550, 200), swinging
            // to x 450.
            ControlMask(glm::vec3(ring, 0.0f), canvas->ScaleFactor() * kHoleRadius);
            ControlArrow(ring / canvas->ScaleFactor() + glm::vec2(kArrowGap, 0.0f), 100.0f);
            break;
        }
        case CarState::Jump:
            ControlMask(glm::vec3(0.0f), 0.0f);
            ShowHint(Jump, show);
            ShowArrow(true);
            // The meter's anchored position is already in canvas units, so no scaling is needed
            // here.
            if (hud != nullptr && hud->FuelMeter) {
                if (auto* meter = hud->FuelMeter->Owner().GetComponent<Engine::UiRect>()) {
                    ControlArrow(meter->AnchoredPosition() + glm::vec2(kArrowGap, 0.0f), 80.0f);
                }
            }
            break;
        default:
            break;
    }
    // Comes after the switch so the overlay does not appear with the pieces of the previous hint.
    Owner().SetActive(show);
}

void Tutorials::ControlMask(const glm::vec3& position, float radius) {
    if (Engine::Ui::Image* mask = Mask.Get()) {
        mask->MaterialValues().SetColor("_CircleScreenPos", glm::vec4(position, 0.0f));
        mask->MaterialValues().SetFloat("_CircleWidth", radius);
    }
}

glm::vec4 Tutorials::CircleScreenPos() const {
    const Engine::Ui::Image* mask = Mask.Get();
    return mask != nullptr ? mask->MaterialValues().GetColor("_CircleScreenPos") : glm::vec4(0.0f);
}

float Tutorials::CircleWidth() const {
    const Engine::Ui::Image* mask = Mask.Get();
    return mask != nullptr ? mask->MaterialValues().GetFloat("_CircleWidth") : 0.0f;
}

void Tutorials::ControlArrow(const glm::vec2& position, float delta) {
    Engine::UiRect* arrow = Arrow.Get();
    if (arrow == nullptr) {
        return;
    }
    // The bounce never ends by itself, so the old one has to go first; otherwise two tweens would
    // pull x towards different places.
    Engine::Tweens::Of(GetScene()).Kill(*arrow);
    arrow->SetAnchoredPosition(position);
    Engine::AnchorPosX(*arrow, position.x - delta, kArrowSeconds)
        .SetLoops(-1, Engine::LoopType::Yoyo)
        .SetUpdate(Engine::TweenUpdate::Real);
}

}  // namespace Skarden
