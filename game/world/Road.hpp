#pragma once

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Skarden {

// Keeps the ground under the car: every physics step its object takes the car's z (x and y
// stay), so the collider the car drives and lands on never ends. The chunks only look like
// road. A road without a car (a test bench, a showroom) stays put.
class Road : public Engine::Component {
  public:
    static const Engine::FieldList<Road>& Fields();

    Engine::Ref<Engine::SceneObject> m_Car;

  protected:
    void OnFixedStep() override;
};

}  // namespace Skarden
