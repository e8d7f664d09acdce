#include "game/PauseControl.hpp"

#include "engine/input/Input.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/Game.hpp"

namespace Skarden {

void PauseControl::BeginFrame(Engine::Scene&) {
    if (!Engine::Input::GetKeyDown(Engine::Key::Escape) || !Game::SettingSlot().Filled()) {
        return;
    }
    if (Game::Setting()->IsGamePaused()) {
        Game::Resume();
    } else {
        Game::Pause();
    }
}

}  // namespace Skarden
