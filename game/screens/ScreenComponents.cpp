#include "game/screens/ScreenComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "game/screens/LeaderBoard.hpp"

namespace Skarden {

void RegisterScreenComponents() {
    Engine::ComponentTypes& types = Engine::ComponentTypes::Global();
    types.Register<LeaderBoard>("LeaderBoard");
}

}  // namespace Skarden
