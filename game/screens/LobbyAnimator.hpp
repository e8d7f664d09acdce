#pragma once

#include <vector>

#include "engine/animation/Animator.hpp"
#include "engine/animation/StateBehaviour.hpp"
#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "game/screens/UpgradeButton.hpp"

namespace Skarden {

// The lobby screen's animation states, on the lobby's UI root beside its animator: out to the
// garage ("MainExit") and back ("GarageExit"), away as a round starts ("GameStart", whose end
// hides the lobby) and back after it ("GameEnd"). The clips call PlayShineEffect by event.
// When it first becomes active it lowers its top edge by the device's top safe-area offset.
//   {"type": "LobbyAnimator", "UpgradeButtons": [{"ref": "..."}]}
class LobbyAnimator : public Engine::Component {
  public:
    static const Engine::FieldList<LobbyAnimator>& Fields();

    std::vector<Engine::Ref<UpgradeButton>> UpgradeButtons;

    void GoToGarage() { Play("MainExit"); }
    void BackToMain() { Play("GarageExit"); }
    void GameStart() { Play("GameStart"); }
    void GameEnd() { Play("GameEnd"); }
    void PlayShineEffect();

    bool OnMessage(std::string_view name, std::string_view argument) override;

  protected:
    void OnCreate() override;
    void OnEnable() override;

  private:
    void Play(std::string_view state);

    Engine::Ref<Engine::Animator> m_Lobby;
    bool m_Placed = false;
};

// On the lobby animator's "GameStart" state: leaving it hides the lobby.
class GameStartState : public Engine::StateBehaviour {
  public:
    void OnStateExit(Engine::Animator&, std::string_view) override;
};

}  // namespace Skarden
