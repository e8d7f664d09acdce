#pragma once

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/UiRect.hpp"
#include "game/parts/TutorialsPart.hpp"
#include "game/round/HUDComponent.hpp"

namespace Skarden {

// The coached tap's overlay over the HUD: the hint of the tap, a darkening mask (an image
// drawn with the UI material "UI/CircleMask") with a circular hole on the tap ring, and an
// arrow bouncing beside what to look at on real time, so
// it moves while the game is frozen (the freeze is the car controller's). The arrow is
// anchored like the fuel meter (bottom left), so both share one frame of anchored positions.
//   {"type": "Tutorials", "Hud": {"ref": ""}, "Arrow": {"ref": "Tutorials/Arrow"},
//    "Mask": {"ref": "Tutorials/Mask"},
//    "FirstAccelerate": {"ref": "Tutorials/FirstAccelerate"},
//    "SecondAccelerate": {"ref": "Tutorials/SecondAccelerate"},
//    "Jump": {"ref": "Tutorials/Jump"}}
class Tutorials : public Engine::Component, public TutorialsPart {
  public:
    static constexpr float kArrowSeconds = 0.6f;
    static constexpr float kArrowGap = 250.0f;
    static constexpr float kHoleRadius = 200.0f;

    static const Engine::FieldList<Tutorials>& Fields();

    Engine::Ref<HUDComponent> Hud;
    Engine::Ref<Engine::UiRect> Arrow;
    Engine::Ref<Engine::Ui::Image> Mask;
    Engine::Ref<Engine::SceneObject> FirstAccelerate;
    Engine::Ref<Engine::SceneObject> SecondAccelerate;
    Engine::Ref<Engine::SceneObject> Jump;

    void Display(bool show, CarState state) override;
    // The mask's hole: its centre in screen pixels (origin bottom left) and its radius in
    // pixels, 0 for none, written to the mask's "_CircleScreenPos" and "_CircleWidth".
    void ControlMask(const glm::vec3& position, float radius);
    void ControlArrow(const glm::vec2& position, float delta);
    // As the mask holds them (nothing without a mask).
    glm::vec4 CircleScreenPos() const;
    float CircleWidth() const;

  private:
    void ShowHint(Engine::Ref<Engine::SceneObject>& hint, bool show);
    void ShowArrow(bool show);
};

}  // namespace Skarden
