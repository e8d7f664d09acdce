#include "app/play/ScreenState.hpp"

#include "game/Game.hpp"
#include "game/screens/LobbyComponent.hpp"

namespace Skarden {

namespace {

struct ScreenState {
    std::string_view name;
    void (*enter)(LobbyComponent& lobby);
};

// One line a screen.
constexpr ScreenState kStates[] = {
    {"lobby", [](LobbyComponent&) {}},
    {"result", [](LobbyComponent& lobby) { lobby.ShowResultPanel(1234, true); }},
    {"offline", [](LobbyComponent& lobby) { lobby.ShowOfflineEarnPanel(2400); }},
    {"leaderboard", [](LobbyComponent& lobby) { lobby.ShowLeaderBoardPanel(); }},
    {"settings", [](LobbyComponent& lobby) { lobby.ShowSettingPanel(); }},
    {"garage", [](LobbyComponent& lobby) { lobby.GoToGarage(); }},
};

}  // namespace

std::vector<std::string> ScreenStateNames() {
    std::vector<std::string> names;
    for (const ScreenState& state : kStates) {
        names.emplace_back(state.name);
    }
    return names;
}

bool EnterScreenState(std::string_view name) {
    auto* lobby = dynamic_cast<LobbyComponent*>(Game::LobbySlot().Find());
    for (const ScreenState& state : kStates) {
        if (state.name == name && lobby != nullptr) {
            state.enter(*lobby);
            return true;
        }
    }
    return false;
}

}  // namespace Skarden
