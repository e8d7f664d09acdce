#pragma once

#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"

namespace Skarden {

class CarControl;

// Keeps the ground under the car: every physics step its object takes the car's z (x and y
// stay), so the collider the car drives and lands on never ends. The chunks only look like
// road. The car is the round owner's car controller, taken at the first run.
class Road : public Engine::Component {
  protected:
    void OnStart() override;
    void OnFixedStep() override;

  private:
    Engine::Ref<CarControl> m_Car;
};

}  // namespace Skarden
