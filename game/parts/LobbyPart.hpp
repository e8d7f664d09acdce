#pragma once

#include <cstdint>

namespace Skarden {

// What the round asks of the lobby and its panels.
class LobbyPart {
  public:
    virtual ~LobbyPart() = default;
    // The lobby animates away as a round starts.
    virtual void GameStart() = 0;
    // The lobby comes back, refreshed, after a round.
    virtual void GameEnd() = 0;
    // The result panel, which pays the round's coins.
    virtual void ShowResultPanel(std::int64_t score, bool newRecord) = 0;
    virtual void ShowOfflineEarnPanel(std::int64_t reward) = 0;
    virtual void ShowUnlockCarPanel(std::int32_t carId) = 0;
    // While a screen or panel of the lobby is open, Escape does not pause the game: it closes
    // the garage, the settings, the ranking and the new car's panel, and does nothing over the
    // result and offline-reward panels, whose buttons both pay.
    virtual bool ScreenOpen() const = 0;
};

}  // namespace Skarden
