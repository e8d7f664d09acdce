/*
 * Fills the engine's global registries in one pass: component classes under their content names,
 * one animated property and one animator state behaviour. It has to run before content that uses
 * these names is loaded.
 */
#include "game/screens/ScreenComponents.hpp"

#include "engine/animation/StateBehaviour.hpp"
#include "engine/assets/ComponentTypes.hpp"
#include "game/screens/Garage.hpp"
#include "game/screens/LeaderBoard.hpp"
#include "game/screens/LobbyAction.hpp"
#include "game/screens/LobbyAnimator.hpp"
#include "game/screens/LobbyComponent.hpp"
#include "game/screens/ScaleButton.hpp"
#include "game/screens/Setting.hpp"
#include "game/screens/StereoscopicButton.hpp"
#include "game/screens/UIShineController.hpp"
#include "game/screens/UpgradeButton.hpp"

namespace Skarden {

void RegisterScreenComponents() {
    Engine::ComponentTypes& types = Engine::ComponentTypes::Global();
    // The string, not the class name, is what content refers to, as in "type": "Setting", so it
    // has to stay when a class is renamed.
    types.Register<Garage>("Garage");
    types.Register<LeaderBoard>("LeaderBoard");
    types.Register<Setting>("Setting");
    types.Register<LobbyComponent>("LobbyComponent");
    types.Register<LobbyAnimator>("LobbyAnimator");
    types.Register<LobbyAction>("LobbyAction");
    types.Register<StereoscopicButton>("StereoscopicButton");
    types.Register<UpgradeButton>("UpgradeButton");
    types.Register<ScaleButton>("ScaleButton");
    types.Register<UIShineController>("UIShineController");
    UIShineController::RegisterAnimationProperty();
    Engine::StateBehaviourTypes::Global().Register<GameStartState>("GameStartState");
}

}  // namespace Skarden
