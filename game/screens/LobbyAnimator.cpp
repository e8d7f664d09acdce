/*
 * Plays the lobby screen's animation states and answers the events its clips send. The named moves
 * in the header all go through Play, which does nothing if OnCreate found no animator on this
 * object. In the other direction, OnMessage receives the clip events, and GameStartState hides the
 * current lobby when its state ends.
 */
#include "game/screens/LobbyAnimator.hpp"

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/UiRect.hpp"
#include "game/Game.hpp"
#include "game/screens/LobbyComponent.hpp"

namespace Skarden {

const Engine::FieldList<LobbyAnimator>& LobbyAnimator::Fields() {
    static const auto fields =
        Engine::FieldList<LobbyAnimator>().Field("UpgradeButtons", &LobbyAnimator::UpgradeButtons);
    return fields;
}

void LobbyAnimator::OnCreate() {
    m_Lobby = Owner().GetComponent<Engine::Animator>();
}

void LobbyAnimator::OnEnable() {
    if (m_Placed) {
        return;
    }
    m_Placed = true;
    Engine::UiRect* rect = Owner().GetComponent<Engine::UiRect>();
    QuorvelFramework::Runtime::DevicePart* device = Game::DeviceSlot().Find();
    if (rect != nullptr && device != nullptr) {
        // The offset is negated to move the edge down: a TopOffset of 40 gives (0, -40).
        rect->SetOffsetMax(glm::vec2(0.0f, -device->TopOffset()));
    }
}

void LobbyAnimator::Play(std::string_view state) {
    if (Engine::Animator* animator = m_Lobby.Get()) {
        animator->Play(state);
    }
}

void LobbyAnimator::PlayShineEffect() {
    for (const auto& button : UpgradeButtons) {
        if (UpgradeButton* upgrade = button.Get()) {
            upgrade->PlayShineEffect();
        }
    }
}

bool LobbyAnimator::OnMessage(std::string_view name, std::string_view) {
    if (name == "PlayShineEffect") {
        PlayShineEffect();
        return true;
    }
    return false;
}

void GameStartState::OnStateExit(Engine::Animator&, std::string_view) {
    if (LobbyComponent* lobby = LobbyComponent::Current()) {
        lobby->SetVisible(false);
    }
}

}  // namespace Skarden
