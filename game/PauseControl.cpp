#include "game/PauseControl.hpp"

#include "engine/input/Input.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/Game.hpp"

namespace Skarden {

void PauseControl::BeginFrame(Engine::Scene&) {
    if (!Engine::Input::GetKeyDown(Engine::Key::Escape) || !Game::SettingSlot().Filled()) {
        return;
    }
    if (!Game::PlayerPaused()) {
        // An open screen of the lobby takes Escape as its close button.
        if (Game::LobbySlot().Filled() && Game::Lobby()->ScreenOpen()) {
            return;
        }
        Game::SetPlayerPaused(true);
        Game::Pause();
        return;
    }
    Game::SetPlayerPaused(false);
    // A coached tap's freeze, if one was on, holds the game again at once (the car controller
    // keeps it until its tap).
    Game::Resume();
}

}  // namespace Skarden
