#pragma once

#include <glm/vec2.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace Skarden {

// A button that gives under the finger: pressed, its object's scale shrinks to 0.9 in 0.1 s;
// released, it grows back to exactly 1 in 0.05 s. The interface draws rectangles unscaled, so
// the scale is shown in its terms as well: the rectangle's size follows it (what is anchored
// to its edges with it). It has nothing to configure.
//   {"type": "ScaleButton"}
class ScaleButton : public Engine::Component, public Engine::Ui::PointerHandler {
  public:
    static constexpr float kPressedScale = 0.9f;
    static constexpr float kDownSeconds = 0.1f;
    static constexpr float kUpSeconds = 0.05f;

    static const Engine::FieldList<ScaleButton>& Fields();

    void OnPointerDown(const Engine::Ui::PointerEvent&) override;
    void OnPointerUp(const Engine::Ui::PointerEvent&) override;

  private:
    void ScaleTo(float scale, float seconds);
    void SetScale(float scale);

    // The rectangle's size at scale 1, read when a press starts from rest.
    glm::vec2 m_RestSize{0.0f};
    bool m_RestRead = false;
    Engine::Tween m_Tween;
};

}  // namespace Skarden
