/*
 * Ties the car model's three component classes to the names content uses for them, through the one
 * global type table.
 */
#include "game/round/CarBodyComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "game/round/Car.hpp"
#include "game/round/CarAudio.hpp"
#include "game/round/Wheel.hpp"

namespace Skarden {

void RegisterCarBodyComponents() {
    Engine::ComponentTypes& types = Engine::ComponentTypes::Global();
    types.Register<Car>("Car");
    types.Register<Wheel>("Wheel");
    types.Register<CarAudio>("CarAudio");
}

}  // namespace Skarden
