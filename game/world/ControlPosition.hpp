#pragma once

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Skarden {

// Pins the chosen axes of its object's world position to set values every frame, whatever its
// parents do (a shadow kept on the ground under a jumping object).
class ControlPosition : public Engine::Component {
  public:
    static const Engine::FieldList<ControlPosition>& Fields();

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
