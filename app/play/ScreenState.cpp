/*
 * Opens a screen of the lobby by name, driven by a table that pairs each name with a function to
 * enter it and, where needed, a test of whether it can open yet. A caller asks ScreenStateReady
 * first and then EnterScreenState, since entering does not run the test itself. A new state needs
 * only a new row.
 */
#include "app/play/ScreenState.hpp"

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "game/Game.hpp"
#include "game/screens/LobbyComponent.hpp"

namespace Skarden {

namespace {

struct ScreenState {
    std::string_view name;
    void (*enter)(LobbyComponent& lobby);
    // What the screen waits for before it opens; none: nothing.
    bool (*ready)() = nullptr;
};

// The result panel's Double pressed, as the player would: the rewarded video plays.
void PressDouble(LobbyComponent& lobby) {
    // The panel has to be shown first, because the button is searched for in the dialog held by
    // ResultDialog.
    lobby.ShowResultPanel(1234, false);
    Engine::SceneObject* dialog = lobby.ResultDialog.Get();
    Engine::SceneObject* button = dialog != nullptr ? dialog->Find("Double") : nullptr;
    if (auto* press = button != nullptr ? button->GetComponent<Engine::Ui::Button>() : nullptr) {
        press->Submit();
    }
}

// No ads service counts as not ready.
bool VideoReady() {
    QuorvelFramework::Runtime::AdsPart* ads = Game::AdsSlot().Find();
    return ads != nullptr && ads->IsRewardVideoReady();
}

// One line a screen.
constexpr ScreenState kStates[] = {
    {"lobby", [](LobbyComponent&) {}},
    {"result", [](LobbyComponent& lobby) { lobby.ShowResultPanel(1234, true); }},
    {"offline", [](LobbyComponent& lobby) { lobby.ShowOfflineEarnPanel(2400); }},
    {"leaderboard", [](LobbyComponent& lobby) { lobby.ShowLeaderBoardPanel(); }},
    {"settings", [](LobbyComponent& lobby) { lobby.ShowSettingPanel(); }},
    {"garage", [](LobbyComponent& lobby) { lobby.GoToGarage(); }},
    {"video", PressDouble, VideoReady},
};

}  // namespace

std::vector<std::string> ScreenStateNames() {
    std::vector<std::string> names;
    for (const ScreenState& state : kStates) {
        names.emplace_back(state.name);
    }
    return names;
}

bool ScreenStateReady(std::string_view name) {
    for (const ScreenState& state : kStates) {
        if (state.name == name) {
            return state.ready == nullptr || state.ready();
        }
    }
    // An unknown name counts as ready, so it holds up no wait; EnterScreenState then answers false
    // for it.
    return true;
}

bool EnterScreenState(std::string_view name) {
    auto* lobby = dynamic_cast<LobbyComponent*>(Game::LobbySlot().Find());
    for (const ScreenState& state : kStates) {
        if (state.name == name && lobby != nullptr) {
            state.enter(*lobby);
            // True means the state's function ran, not that a screen was seen to open.
            return true;
        }
    }
    return false;
}

}  // namespace Skarden
