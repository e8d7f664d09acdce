#include "game/PauseControl.hpp"

#include "engine/input/Input.hpp"
#include "engine/ui/UiSystem.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/Game.hpp"

namespace Skarden {

namespace {

// Escape starts the player's pause, or ends it.
void TakeEscape() {
    if (!Engine::Input::GetKeyDown(Engine::Key::Escape) || !Game::SettingSlot().Filled()) {
        return;
    }
    if (!Game::PlayerPaused()) {
        // An open screen or panel of the lobby has Escape to itself.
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

}  // namespace

void PauseControl::BeginFrame(Engine::Scene& scene) {
    TakeEscape();
    // The pause covers the whole game: the interface takes no clicks until it ends.
    if (auto* ui = scene.GetSystem<Engine::Ui::UiSystem>(); ui != nullptr) {
        ui->SetInputHeld(Game::PlayerPaused());
    }
}

}  // namespace Skarden
