#include "game/world/Road.hpp"

#include "engine/scene/Transform.hpp"
#include "game/Game.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

void Road::OnStart() {
    // A road on its own (a test bench, a showroom) has no round to follow and stays put.
    if (Game::CentralControlSlot().Filled()) {
        m_Car = Game::CentralControl()->CarControl;
    }
}

void Road::OnFixedStep() {
    if (const CarControl* car = m_Car.Get()) {
        glm::vec3 position = GetTransform().Position();
        position.z = car->GetTransform().Position().z;
        GetTransform().SetPosition(position);
    }
}

}  // namespace Skarden
