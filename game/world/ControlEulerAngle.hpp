#pragma once

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Skarden {

// Pins the chosen axes of its object's world Euler angles to set values every frame, whatever
// its parents do (a sign that stays upright on a tumbling object).
class ControlEulerAngle : public Engine::Component {
  public:
    static const Engine::FieldList<ControlEulerAngle>& Fields();

    bool X = false;
    bool Y = false;
    bool Z = false;
    float XValue = 0.0f;
    float YValue = 0.0f;
    float ZValue = 0.0f;

  protected:
    void OnFrame() override;
};

}  // namespace Skarden
