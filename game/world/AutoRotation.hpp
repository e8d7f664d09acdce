#pragma once

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Skarden {

// Turns its object about its own y axis by Speed degrees every frame (windmills, signs).
class AutoRotation : public Engine::Component {
  public:
    static const Engine::FieldList<AutoRotation>& Fields();

    float Speed = 1.0f;

  protected:
    void OnFrame() override;
};

}  // namespace Skarden
