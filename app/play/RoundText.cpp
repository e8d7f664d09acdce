#include "app/play/RoundText.hpp"

#include <cstdio>

#include "engine/render/Renderer.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/Game.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

namespace {

const char* Hint(CarState state, bool inRound) {
    switch (state) {
        case CarState::Wait:
            return inRound ? "" : "Press Enter or tap to start a round";
        case CarState::FirstAccelerate:
        case CarState::SecondAccelerate:
            return "Tap space when the ring closes: nitrous";
        case CarState::Jump:
            return "Tap space when the ring closes: jump";
        case CarState::Flying:
            return "Hold space to burn fuel";
        case CarState::FreeFall:
        case CarState::Finish:
            return "";
    }
    return "";
}

}  // namespace

void RoundText::Animate(Engine::Scene& scene) {
    auto* renderer = scene.GetSystem<Engine::Renderer>();
    // A scene without a round (a test scene) shows nothing, and asks the hub nothing.
    if (renderer == nullptr || !Game::CentralControlSlot().Filled()) {
        return;
    }
    CentralControlComponent* central = Game::CentralControl();
    if (!central->CarControl) {
        return;
    }
    const CarControl& car = *central->CarControl;
    char line[160];
    std::snprintf(line, sizeof line, "Distance %.1f m   Best %lld m   Coins %lld", car.Distance,
                  static_cast<long long>(central->UserData.BestScore),
                  static_cast<long long>(central->UserData.Coin));
    renderer->DrawDebugText(16, 16, line);
    const bool paused = Game::SettingSlot().Filled() && Game::Setting()->IsGamePaused();
    renderer->DrawDebugText(
        16, 40, paused ? "Paused: press Escape to go on" : Hint(car.State, central->InRound()));
}

}  // namespace Skarden
