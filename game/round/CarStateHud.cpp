/*
 * Keeps a world-space panel beside the round's car and turns the values handed to it into rings,
 * labels and fill amounts. Each setter resolves its widgets anew through their references and
 * skips a missing one, so a scene may leave parts of the panel out. OnCreate has to run before the
 * tap ring is first scaled, because it stores the size that scaling starts from.
 */
#include "game/round/CarStateHud.hpp"

#include <cmath>

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRect.hpp"
#include "framework/core/UtilityText.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/RoundMarkers.hpp"

namespace Skarden {

// These names are the keys a scene file sets, so renaming one breaks the scenes that use it.
const Engine::FieldList<CarStateHud>& CarStateHud::Fields() {
    static const auto fields = Engine::FieldList<CarStateHud>()
                                   .Field("Offset", &CarStateHud::Offset)
                                   .Field("ClickRing", &CarStateHud::ClickRing)
                                   .Field("PerfectRing", &CarStateHud::PerfectRing)
                                   .Field("FuelProgressLabel", &CarStateHud::FuelProgressLabel)
                                   .Field("FuelProgressImage", &CarStateHud::FuelProgressImage)
                                   .Field("SpeedLabel", &CarStateHud::SpeedLabel);
    return fields;
}

void CarStateHud::OnCreate() {
    if (Engine::Ui::Image* ring = ClickRing.Get()) {
        if (auto* rect = ring->Owner().GetComponent<Engine::UiRect>()) {
            // Kept so that each progress is applied to the authored size; applied to the current
            // size, two calls with 0.5 would leave a quarter.
            m_ClickRingSize = rect->SizeDelta();
        }
    }
}

void CarStateHud::OnLateFrame() {
    if (Skarden::CarControl* car = RoundCar()) {
        Owner().GetTransform().SetPosition(car->Owner().GetTransform().Position() + Offset);
    }
}

void CarStateHud::ShowClickRing(bool visible) {
    for (Engine::Ui::Image* ring : {ClickRing.Get(), PerfectRing.Get()}) {
        if (ring != nullptr) {
            ring->SetEnabled(visible);
        }
    }
}

void CarStateHud::SetClickTimeProgress(float progress) {
    Engine::Ui::Image* ring = ClickRing.Get();
    if (ring == nullptr) {
        return;
    }
    ring->Owner().GetTransform().SetLocalScale(glm::vec3(progress));
    if (auto* rect = ring->Owner().GetComponent<Engine::UiRect>()) {
        rect->SetSizeDelta(m_ClickRingSize * progress);
    }
}

void CarStateHud::ShowFuelRing(bool visible) {
    if (Engine::Ui::Text* label = FuelProgressLabel.Get()) {
        label->SetEnabled(visible);
    }
    if (Engine::Ui::Image* image = FuelProgressImage.Get()) {
        image->SetEnabled(visible);
    }
}

void CarStateHud::SetFuelProgress(float progress) {
    // At or below 0.0001 the tank counts as empty, so a tiny remainder such as 0.00005 shows 0%
    // and no fill.
    const bool some = progress > 0.0001f;
    if (Engine::Ui::Text* label = FuelProgressLabel.Get()) {
        label->SetText(some ? QuorvelFramework::Runtime::Utility::Text::Format("{0:P0}", progress)
                            : std::string("0%"));
    }
    if (Engine::Ui::Image* image = FuelProgressImage.Get()) {
        image->SetFillAmount(some ? progress : 0.0f);
    }
}

void CarStateHud::SetSpeedLabel(float speed) {
    // The fraction is cut before the conversion and again after it: 27.9 becomes 27, then 48.6,
    // and the label reads 48.
    const auto whole = static_cast<std::int32_t>(speed);
    if (whole == m_LastSpeed) {
        return;
    }
    m_LastSpeed = whole;
    if (Engine::Ui::Text* label = SpeedLabel.Get()) {
        label->SetText(std::to_string(static_cast<std::int32_t>(static_cast<float>(whole) * 1.8f)));
    }
}

glm::vec2 CarStateHud::ClickRingScreenPoint() const {
    const auto* canvas = Owner().GetComponent<Engine::Ui::Canvas>();
    const Engine::Ui::Image* ring = ClickRing.Get();
    const auto* rect = ring != nullptr ? ring->Owner().GetComponent<Engine::UiRect>() : nullptr;
    if (canvas == nullptr || rect == nullptr) {
        // Without a canvas or a ring the answer equals the screen's top-left corner, so a caller
        // cannot tell the two apart.
        return glm::vec2(0.0f);
    }
    const glm::vec2 centre = rect->Rect().Center();
    // The canvas measures y upwards and the screen downwards, hence the sign: centre (10, 20),
    // scale 2 and origin (100, 100) give (120, 60).
    return canvas->PixelOrigin() + glm::vec2(centre.x, -centre.y) * canvas->ScaleFactor();
}

}  // namespace Skarden
