#include "game/screens/ScreenComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "game/screens/LeaderBoard.hpp"
#include "game/screens/Setting.hpp"

namespace Skarden {

void RegisterScreenComponents() {
    Engine::ComponentTypes& types = Engine::ComponentTypes::Global();
    types.Register<LeaderBoard>("LeaderBoard");
    types.Register<Setting>("Setting");
}

}  // namespace Skarden
