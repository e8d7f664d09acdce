#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "game/parts/CarStateHudPart.hpp"

namespace Skarden {

// The panel that travels with the car, on a world-space canvas kept at the round car's position
// plus Offset after the car has moved in the frame: the tap ring that shrinks towards the fixed
// perfect ring, the fuel ring with its percentage and the speed read-out (the speed times 1.8,
// rewritten only when the whole speed changes). A world-space canvas always faces the camera.
// The ring shrinks by its rectangle, from the size it is authored with.
//   {"type": "CarStateHud", "Offset": [0, 1.6, 0],
//    "ClickRing": {"ref": "ClickRing"}, "PerfectRing": {"ref": "PerfectRing"},
//    "FuelProgressLabel": {"ref": "Fuel/Label"}, "FuelProgressImage": {"ref": "Fuel"},
//    "SpeedLabel": {"ref": "Speed"}}
class CarStateHud : public Engine::Component, public CarStateHudPart {
  public:
    static const Engine::FieldList<CarStateHud>& Fields();

    glm::vec3 Offset{0.0f};
    Engine::Ref<Engine::Ui::Image> ClickRing;
    Engine::Ref<Engine::Ui::Image> PerfectRing;
    Engine::Ref<Engine::Ui::Text> FuelProgressLabel;
    Engine::Ref<Engine::Ui::Image> FuelProgressImage;
    Engine::Ref<Engine::Ui::Text> SpeedLabel;

    void ShowClickRing(bool visible) override;
    void SetClickTimeProgress(float progress) override;
    void ShowFuelRing(bool visible) override;
    void SetFuelProgress(float progress) override;
    void SetSpeedLabel(float speed) override;
    // The tap ring's centre in screen pixels (top-left origin, y down) as of the last layout.
    glm::vec2 ClickRingScreenPoint() const;

  protected:
    void OnCreate() override;
    void OnLateFrame() override;

  private:
    glm::vec2 m_ClickRingSize{0.0f};
    std::int32_t m_LastSpeed = 0;
};

}  // namespace Skarden
