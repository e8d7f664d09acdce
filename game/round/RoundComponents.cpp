/*
 * Ties the type names used in content to the component classes of the round through the global
 * registry, then provides the central control slot. The strings are what a component's "type"
 * entry carries, so changing one here cuts off the content that still uses the old name.
 */
#include "game/round/RoundComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "game/Game.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CarStateHud.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/round/HUDComponent.hpp"
#include "game/round/RoundMarkers.hpp"
#include "game/round/Tutorials.hpp"

namespace Skarden {

void RegisterRoundComponents() {
    Engine::ComponentTypes& types = Engine::ComponentTypes::Global();
    types.Register<CarControl>("CarControl");
    types.Register<CentralControlComponent>("CentralControlComponent");
    types.Register<HUDComponent>("HUDComponent");
    types.Register<FuelMeter>("FuelMeter");
    types.Register<ClickQualityManager>("ClickQualityManager");
    types.Register<CarStateHud>("CarStateHud");
    types.Register<BestScoreComponent>("BestScoreComponent");
    types.Register<RulerComponent>("RulerComponent");
    types.Register<Tutorials>("Tutorials");
    Game::CentralControlSlot().Provide();
}

}  // namespace Skarden
