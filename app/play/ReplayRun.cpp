#include "app/play/ReplayRun.hpp"

#include <chrono>
#include <memory>
#include <thread>

#include "app/play/AutoPlayer.hpp"
#include "engine/core/Random.hpp"
#include "engine/input/Input.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "game/Game.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

namespace {

// Frames in the lobby before the round starts, so that the car's arrival has played.
constexpr int kLobbyFrames = 60;
constexpr float kLobbyStep = 1.0f / 30.0f;
// Frames a replay that has not ended with its own frames (an edited one) may still take,
// without input, before it is called broken (a minute at 30 frames a second): a round can
// wait for a tap that never comes.
constexpr int kEndFrames = 1800;

}  // namespace

std::optional<ReplayOutcome> PlayReplay(const Replay& replay, GameSession& session,
                                        std::string& error, Engine::InputSource* window,
                                        std::optional<std::uint64_t> roundFrames) {
    if (replay.game != SKARDEN_VERSION) {
        error = "recorded by game version " + replay.game + "; this is " SKARDEN_VERSION;
        return std::nullopt;
    }
    for (std::int32_t level : replay.levels) {
        if (level < 0) {
            error = "a level of " + std::to_string(level) + " is out of range";
            return std::nullopt;
        }
    }
    auto found = session.Scene().FindComponents<CentralControlComponent>();
    if (found.empty()) {
        error = "the scene has no round";
        return std::nullopt;
    }
    CentralControlComponent& central = *found.front();
    Engine::Application& application = session.App();
    std::size_t frame = 0;
    bool playing = false;
    // The driver reads this call's state, so it goes when the call returns (the session may
    // step on, as for a screenshot after a replay stopped early).
    struct DriverReset {
        Engine::ScriptedInput& input;
        ~DriverReset() { input.SetDriver(nullptr); }
    } driverReset{session.Input()};
    // The first recorded frame is the one the round started in.
    session.Input().SetDriver([&](Engine::InputState& state, const Engine::Time& time) {
        if (window != nullptr) {
            window->Poll(state, time);
        }
        state.keys = {};
        state.pointer = false;
        state.keys[static_cast<std::size_t>(Engine::Key::Enter)] = playing && frame == 0;
        state.keys[static_cast<std::size_t>(Engine::Key::Space)] =
            playing && frame < replay.frames.size() && replay.frames[frame].hold;
    });
    if (auto* input = session.Scene().GetSystem<Engine::Input>()) {
        input->SetSource(&session.Input());
    }
    // In a window each frame is shown when its time has come, as it was when it was played.
    using Clock = std::chrono::steady_clock;
    Clock::time_point due = Clock::now();
    auto step = [&](float seconds) {
        application.Step(seconds);
        if (window != nullptr) {
            due +=
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
            std::this_thread::sleep_until(due);
        }
    };
    // The lobby before the round draws from the same seed, so that a replay plays alike each
    // time.
    QuorvelFramework::Runtime::Utility::Random::SetSeed(static_cast<std::int32_t>(replay.seed));
    Engine::Random::Shared().SetSeed(replay.seed);
    // The first frame starts the scene: the record is loaded and the car built.
    step(kLobbyStep);
    if (Game::Data() == nullptr || Game::Data()->GetCarData(replay.car) == nullptr) {
        error = "car " + std::to_string(replay.car) + " is unknown";
        return std::nullopt;
    }
    UserData& record = central.UserData;
    record.N2OSystemLevel = replay.levels[0];
    record.PropellerLevel = replay.levels[1];
    record.OfflineEarnLevel = replay.levels[2];
    record.TutorialDone = replay.tutorialDone;
    record.BestScore = replay.best;
    record.GameCount = replay.games;
    if (record.CarId != replay.car) {
        record.CarId = replay.car;
        central.GenerateCar();
    }
    for (int i = 1; i < kLobbyFrames && !application.QuitRequested(); ++i) {
        step(kLobbyStep);
    }
    // The listener stays with the round after this call returns, so what it writes is shared.
    struct Progress {
        std::optional<ReplayOutcome> outcome;
        std::uint64_t stepped = 0;
    };
    auto progress = std::make_shared<Progress>();
    std::optional<ReplayOutcome>& outcome = progress->outcome;
    std::uint64_t& stepped = progress->stepped;
    central.AddRoundEndListener(
        [progress, &central](const CentralControlComponent::RoundResult& result) {
            if (!progress->outcome) {
                std::string line;
                AutoPlayer::WriteRoundLine(line, central, result, 1, progress->stepped + 1);
                progress->outcome = ReplayOutcome{result.Distance, std::move(line)};
            }
        });
    central.SetNextRoundSeed(replay.seed);
    for (playing = true; frame < replay.frames.size() && !outcome && !application.QuitRequested();
         ++frame, ++stepped) {
        if (roundFrames && stepped == *roundFrames) {
            return ReplayOutcome{central.CarControl->Distance, {}, false};
        }
        step(replay.frames[frame].step);
    }
    const float last = replay.frames.back().step;
    for (int i = 0; i < kEndFrames && !outcome && !application.QuitRequested(); ++i, ++stepped) {
        step(last);
    }
    if (!outcome && application.QuitRequested()) {
        error = "closed before the round ended";
    } else if (!outcome) {
        error = "the round did not end with its frames";
    }
    return outcome;
}

}  // namespace Skarden
