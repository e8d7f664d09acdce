/*
 * Turns the action name and key names set in content into calls on the lobby or the round.
 * OnCreate checks the names, fills m_Keys and ties the button's click to Invoke. OnFrame polls
 * those keys and submits the button, so a key press runs the operation by way of the button
 * instead of calling Invoke itself. A wrong name is logged once at creation; after that it simply
 * does nothing.
 */
#include "game/screens/LobbyAction.hpp"

#include <cstddef>
#include <utility>

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "framework/core/Log.hpp"
#include "game/Game.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/screens/LobbyComponent.hpp"
#include "game/screens/StereoscopicButton.hpp"

namespace Skarden {

namespace {

using QuorvelFramework::Log;

using LobbyOperation = void (LobbyComponent::*)();

// Content refers to these strings and they are compared exactly, so renaming one here breaks the
// objects that use it. A new entry must be a LobbyComponent method that takes no arguments and
// returns nothing.
constexpr std::pair<std::string_view, LobbyOperation> kOperations[] = {
    {"UpgradeN2OSystem", &LobbyComponent::UpgradeN2OSystem},
    {"UpgradePropeller", &LobbyComponent::UpgradePropeller},
    {"UpgradeOfflineEarn", &LobbyComponent::UpgradeOfflineEarn},
    {"GoToGarage", &LobbyComponent::GoToGarage},
    {"BackToMain", &LobbyComponent::BackToMain},
    {"BackToMainByUseCar", &LobbyComponent::BackToMainByUseCar},
    {"HideUnlockCarPanel", &LobbyComponent::HideUnlockCarPanel},
    {"ShowSettingPanel", &LobbyComponent::ShowSettingPanel},
    {"ShowLeaderBoardPanel", &LobbyComponent::ShowLeaderBoardPanel},
};

// Kept out of the table because it is called on CentralControlComponent, not on the lobby.
constexpr std::string_view kRoundStart = "RoundStart";

// "Space", "Enter" or a letter; Count for anything else.
Engine::Key KeyNamed(std::string_view name) {
    if (name == "Space") {
        return Engine::Key::Space;
    }
    if (name == "Enter") {
        return Engine::Key::Enter;
    }
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        // Relies on the letter keys following one another in Engine::Key: "N" gives A + 13.
        return static_cast<Engine::Key>(static_cast<int>(Engine::Key::A) + (name[0] - 'A'));
    }
    return Engine::Key::Count;
}

LobbyOperation OperationNamed(std::string_view name) {
    for (const auto& [operation, call] : kOperations) {
        if (operation == name) {
            return call;
        }
    }
    return nullptr;
}

}  // namespace

const Engine::FieldList<LobbyAction>& LobbyAction::Fields() {
    static const auto fields = Engine::FieldList<LobbyAction>()
                                   .Field("Action", &LobbyAction::Action)
                                   .Field("Keys", &LobbyAction::Keys);
    return fields;
}

void LobbyAction::OnCreate() {
    if (Action != kRoundStart && OperationNamed(Action) == nullptr) {
        Log::Error("LobbyAction on {0}: there is no lobby operation named \"{1}\".", Owner().Path(),
                   Action);
    }
    for (const std::string& name : Keys) {
        const Engine::Key key = KeyNamed(name);
        // A name without a key is dropped, so m_Keys never holds Count.
        if (key == Engine::Key::Count) {
            Log::Error("LobbyAction on {0}: \"{1}\" names no key.", Owner().Path(), name);
        } else {
            m_Keys.push_back(key);
        }
    }
    if (auto* button = Owner().GetComponent<Engine::Ui::Button>()) {
        // The listener holds a Ref, so a click that comes after this component is gone does
        // nothing.
        const Engine::Ref<LobbyAction> self(this);
        button->OnClick().AddListener([self] {
            if (const LobbyAction* action = self.Get()) {
                action->Invoke();
            }
        });
    } else {
        Log::Error("LobbyAction on {0}: the object has no Button.", Owner().Path());
    }
}

void LobbyAction::Invoke() const {
    if (Action == kRoundStart) {
        if (CentralControlComponent* central = Game::CentralControl()) {
            central->RoundStart();
        }
        return;
    }
    const LobbyOperation call = OperationNamed(Action);
    LobbyComponent* lobby = LobbyComponent::Current();
    if (call != nullptr && lobby != nullptr) {
        (lobby->*call)();
    }
}

void LobbyAction::OnFrame() {
    if (Game::PlayerPaused()) {
        return;
    }
    auto* button = Owner().GetComponent<Engine::Ui::Button>();
    auto* raised = Owner().GetComponent<StereoscopicButton>();
    for (Engine::Key key : m_Keys) {
        // The release is handled without asking whether the button is interactable, so one that
        // was disabled while its key was held still comes back up.
        if (Engine::Input::GetKeyUp(key) && raised != nullptr) {
            raised->Up();
        }
        // The key presses the button as the pointer would, and only when a click could reach
        // it: it sinks (and sounds) as the key goes down and does its action.
        if (Engine::Input::GetKeyDown(key) && button != nullptr && button->IsInteractable()) {
            Engine::Input::ClaimKey(key);
            if (raised != nullptr) {
                raised->Down();
            }
            button->Submit();
            // One submit a frame at most, even when two shortcuts go down together.
            return;
        }
    }
}

}  // namespace Skarden
