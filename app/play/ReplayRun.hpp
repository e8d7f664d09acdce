#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/play/GameSession.hpp"
#include "engine/input/Input.hpp"
#include "game/replay/Replay.hpp"

namespace Skarden {

struct ReplayOutcome {
    double distance = 0.0;
    // The round's JSON line, as the built-in player prints it; empty for a round stopped early.
    std::string line;
    // False when the replay was stopped after the frames asked for, before its round ended.
    bool ended = true;
};

// Play a replay's round in a session that has loaded the main scene and not yet stepped:
// the record fields it names are set, the car it drove is built, and its frames are stepped
// with their steps and tap/hold states. Nothing, with the fault in `error`, when the game
// cannot set up its start or the round does not end with its frames. With a `window` (the
// input of a window opened on the session's scene) the frames are paced in real time as they
// were played, the window's own events (closing it, the focus) still count, and closing it
// ends the replay early (nothing, with the application's quit requested). With `roundFrames`
// the replay stops after that many frames of its round, if the round has not ended by then.
std::optional<ReplayOutcome> PlayReplay(const Replay& replay, GameSession& session,
                                        std::string& error, Engine::InputSource* window = nullptr,
                                        std::optional<std::uint64_t> roundFrames = std::nullopt);

}  // namespace Skarden
