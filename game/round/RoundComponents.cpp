#include "game/round/RoundComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "game/Game.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

void RegisterRoundComponents() {
    Engine::ComponentTypes& types = Engine::ComponentTypes::Global();
    types.Register<CarControl>("CarControl");
    types.Register<CentralControlComponent>("CentralControlComponent");
    Game::CentralControlSlot().Provide();
}

}  // namespace Skarden
