// The lobby's moves to and from the garage and the new-car panel.
#include "engine/scene/SceneObject.hpp"
#include "framework/core/Log.hpp"
#include "game/screens/LobbyComponent.hpp"

namespace Skarden {

void LobbyComponent::GoToGarage() {
    if (Skarden::LobbyAnimator* animator = LobbyAnimator.Get()) {
        animator->GoToGarage();
    }
    if (Engine::SceneObject* garage = Garage.Get()) {
        garage->SetActive(true);
    }
}

void LobbyComponent::BackToMain() {
    if (Engine::SceneObject* garage = Garage.Get()) {
        garage->SetActive(false);
    }
    if (Skarden::LobbyAnimator* animator = LobbyAnimator.Get()) {
        animator->BackToMain();
    }
}

void LobbyComponent::BackToMainByUseCar() {
    BackToMain();
}

// Until the new-car panel is built the unlock is only told; the record has the car already.
void LobbyComponent::ShowUnlockCarPanel(std::int32_t carId) {
    QuorvelFramework::Log::Info("Car {0} is unlocked by distance.", carId);
}

void LobbyComponent::HideUnlockCarPanel() {
    HideDialog(NewCarPanel.Get());
}

}  // namespace Skarden
