/*
 * Registers the data component's type under the name "DataComponent", then calls Provide on the
 * game's data slot.
 */
#include "game/lobby/LobbyComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "game/Game.hpp"
#include "game/lobby/DataComponent.hpp"

namespace Skarden {

void RegisterLobbyComponents() {
    Engine::ComponentTypes::Global().Register<DataComponent>("DataComponent");
    Game::DataSlot().Provide();
}

}  // namespace Skarden
