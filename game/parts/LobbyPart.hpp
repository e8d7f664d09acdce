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
    // While the garage, the settings or the ranking is open, Escape closes it instead of
    // pausing the game.
    virtual bool ScreenOpen() const = 0;
};

}  // namespace Skarden
