// The lobby's moves to and from the garage, and the new-car panel.
#include <string>
#include <vector>

#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderTweens.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "framework/core/Log.hpp"
#include "game/Game.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/screens/Garage.hpp"
#include "game/screens/LobbyComponent.hpp"

namespace Skarden {

namespace {

using QuorvelFramework::Log;

constexpr float kLightInSeconds = 0.3f;
constexpr float kLightOutSeconds = 1.0f;

Engine::Light* GarageLight() {
    LightPart* light = Game::LightSlot().Find();
    return light != nullptr ? light->GarageLight() : nullptr;
}

// Fading the light out and in again: a fade still running is stopped without its completion
// step, so a fade-out cut short never switches off a light that is fading back in.
void FadeGarageLightIn() {
    Engine::Light* light = GarageLight();
    if (light == nullptr) {
        return;
    }
    Engine::Tweens::Of(light->GetScene()).Kill(*light);
    light->Owner().SetActive(true);
    light->SetIntensity(0.0f);
    Engine::LightIntensity(*light, 1.0f, kLightInSeconds);
}

void FadeGarageLightOut() {
    Engine::Light* light = GarageLight();
    if (light == nullptr) {
        return;
    }
    Engine::Tweens::Of(light->GetScene()).Kill(*light);
    const Engine::Ref<Engine::Light> target(light);
    Engine::LightIntensity(*light, 0.0f, kLightOutSeconds).OnComplete([target] {
        if (Engine::Light* faded = target.Get()) {
            faded->Owner().SetActive(false);
        }
    });
}

void SetActive(Engine::SceneObject* object, bool active) {
    if (object != nullptr) {
        object->SetActive(active);
    }
}

// The materials of a model as its renderers list them: its own first, then its children's in
// order.
std::vector<Engine::MeshRenderer*> Renderers(Engine::SceneObject& model) {
    return model.GetComponentsInChildren<Engine::MeshRenderer>(true);
}

Skarden::Garage* GarageScreen(const Engine::Ref<Engine::SceneObject>& garage) {
    return garage ? garage->GetComponent<Skarden::Garage>() : nullptr;
}

// While the garage is shown the lobby's own controls (and their keys) are out of reach, as
// they are behind a dialog; a dialog closing over the garage leaves them so.
void SetLobbyControlsEnabled(Skarden::LobbyAnimator* lobby, bool enabled) {
    if (auto* group =
            lobby != nullptr ? lobby->Owner().GetComponent<Engine::Ui::CanvasGroup>() : nullptr) {
        group->SetInteractable(enabled);
    }
}

// The interface is drawn over every camera's picture, so the show stand is seen only while what
// lies below the new-car panel (the result panel, the garage's screen, the dialogs' shade) stands
// aside, keeping its state.
void SetShownBelowNewCar(Engine::SceneObject* below, bool shown) {
    if (below == nullptr) {
        return;
    }
    auto* group = below->GetComponent<Engine::Ui::CanvasGroup>();
    if (group == nullptr) {
        group = below->AddComponent<Engine::Ui::CanvasGroup>();
    }
    group->SetAlpha(shown ? 1.0f : 0.0f);
    group->SetInteractable(shown);
    group->SetBlocksRaycasts(shown);
}

// The lobby's own widgets stand aside from the show stand too, out of sight only: whether they
// take clicks stays the dialogs' business. Seen, their labels crossed the car's name.
void SetLobbySeen(Skarden::LobbyAnimator* lobby, bool seen) {
    if (auto* group =
            lobby != nullptr ? lobby->Owner().GetComponent<Engine::Ui::CanvasGroup>() : nullptr) {
        group->SetAlpha(seen ? 1.0f : 0.0f);
    }
}

void SetShade(Engine::SceneObject* dialog, bool shown) {
    Engine::SceneObject* backdrop = dialog != nullptr ? dialog->Parent() : nullptr;
    if (auto* shade = backdrop != nullptr ? backdrop->GetComponent<Engine::Ui::Image>() : nullptr) {
        shade->SetEnabled(shown);
    }
}

}  // namespace

// The camera paths all move the camera rig: a move started while another still runs (the player
// turning back at once) takes the camera over alone.
void LobbyComponent::StopGarageCameraMoves() {
    for (const auto* path :
         {&GoToGarageAnimator, &BackToMainPartOneAnimator, &BackToMainPartTwoAnimator}) {
        if (Engine::CameraPath* moving = path->Get()) {
            moving->Stop();
        }
    }
}

void LobbyComponent::GoToGarage() {
    if (Skarden::LobbyAnimator* animator = LobbyAnimator.Get()) {
        animator->GoToGarage();
    }
    SetLobbyControlsEnabled(LobbyAnimator.Get(), false);
    Skarden::Garage* garage = GarageScreen(Garage);
    if (garage != nullptr) {
        garage->SetScreenVisible(true);
        garage->Enter();
    }
    StopGarageCameraMoves();
    if (Engine::CameraPath* path = GoToGarageAnimator.Get()) {
        path->SeekToStart();
        path->SetReversed(false);
        path->Play();
    }
    if (Engine::Animator* arrival = garage != nullptr ? garage->GarageAnimator.Get() : nullptr) {
        arrival->SetTrigger("CarArrival1");
    }
    FadeGarageLightIn();
}

bool LobbyComponent::GarageShown() const {
    const Skarden::Garage* garage = GarageScreen(Garage);
    return garage != nullptr && garage->ScreenVisible();
}

void LobbyComponent::LeaveGarage() {
    if (Skarden::LobbyAnimator* animator = LobbyAnimator.Get()) {
        animator->BackToMain();
    }
    SetLobbyControlsEnabled(LobbyAnimator.Get(), !DialogOpen());
    if (Skarden::Garage* garage = GarageScreen(Garage)) {
        garage->SetScreenVisible(false);
    }
    StopGarageCameraMoves();
}

void LobbyComponent::BackToMain() {
    LeaveGarage();
    if (Engine::CameraPath* path = GoToGarageAnimator.Get()) {
        path->SeekToEnd();
        path->SetReversed(true);
        path->Play();
    }
    FadeGarageLightOut();
}

void LobbyComponent::BackToMainByUseCar() {
    LeaveGarage();
    if (Engine::CameraPath* first = BackToMainPartOneAnimator.Get()) {
        first->SeekToStart();
        first->Play();
    }
    FadeGarageLightOut();
}

void LobbyComponent::ShowUnlockCarPanel(std::int32_t carId) {
    DataComponent* data = Game::Data();
    const CarData* car = data != nullptr ? data->GetCarData(carId) : nullptr;
    Engine::SceneObject* root = NewCarRoot.Get();
    if (car == nullptr || root == nullptr) {
        Log::Error("The new-car panel cannot show car {0}: {1}.", carId,
                   car == nullptr ? "it has no configuration" : "the lobby has no NewCarRoot");
        return;
    }
    if (Engine::SceneObject* old = NewCarObj.Get()) {
        GetScene().Destroy(old);
    }
    NewCarObj = {};
    if (auto model = Engine::Assets::LoadTemplate(car->Path)) {
        NewCarObj = model->Instantiate(GetScene(), root);
    }
    root->GetTransform().SetLocalEulerAngles(glm::vec3(0.0f, 180.0f, 0.0f));
    if (Engine::SceneObject* panel = NewCarPanel.Get()) {
        if (Engine::SceneObject* label = panel->Find("Label/Text")) {
            if (auto* text = label->GetComponent<Engine::Ui::Text>()) {
                QuorvelFramework::Runtime::LocalizationPart* localization =
                    Game::LocalizationSlot().Find();
                const std::string key = "CarData.Name" + std::to_string(carId);
                text->SetText(localization != nullptr ? localization->GetString(key) : key);
            }
        }
    }
    if (Engine::SceneObject* stand = root->Find("ShowStand/ShowStandModel")) {
        const std::vector<Engine::MeshRenderer*> renderers = Renderers(*stand);
        if (renderers.size() > 1) {
            renderers[1]->GetMaterial().SetColor(Engine::Material::kColor, car->BaseColor);
        }
    }
    OpenDialog(NewCarPanel.Get());
    SetActive(root, true);
    SetActive(NewCarCamera.Get(), true);
    SetActive(ResultDialog.Get() != nullptr ? ResultDialog->Find("Mask") : nullptr, false);
    SetShownBelowNewCar(ResultDialog.Get(), false);
    if (Skarden::Garage* garage = GarageScreen(Garage)) {
        SetShownBelowNewCar(garage->Owner().Find("Data"), false);
    }
    SetShade(NewCarPanel.Get(), false);
    SetLobbySeen(LobbyAnimator.Get(), false);
}

void LobbyComponent::HideUnlockCarPanel() {
    if (Engine::SceneObject* shown = NewCarObj.Get()) {
        GetScene().Destroy(shown);
    }
    NewCarObj = {};
    SetShownBelowNewCar(ResultDialog.Get(), true);
    if (Skarden::Garage* garage = GarageScreen(Garage)) {
        SetShownBelowNewCar(garage->Owner().Find("Data"), true);
    }
    SetShade(NewCarPanel.Get(), true);
    SetLobbySeen(LobbyAnimator.Get(), true);
    HideDialog(NewCarPanel.Get());
    SetActive(NewCarRoot.Get(), false);
    SetActive(NewCarCamera.Get(), false);
    SetActive(ResultDialog.Get() != nullptr ? ResultDialog->Find("Mask") : nullptr, true);
    if (Skarden::Garage* garage = GarageScreen(Garage);
        garage != nullptr && garage->ScreenVisible()) {
        SetLobbyControlsEnabled(LobbyAnimator.Get(), false);
    }
    if (CentralControlComponent* central = Game::CentralControl()) {
        central->CheckCanUnlockCar();
    }
}

}  // namespace Skarden
