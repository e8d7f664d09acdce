// Replays against the rounds they keep: whole headless rounds per second played by the
// built-in player (items per second; each in a session of its own, from loading the main
// scene to the round's end), and the same round replayed from its file per second in the
// same way and checked against the distance it keeps (a verification), so the two rates
// compare in one run. The sizes per round of the replay and of the ghost's track kept beside
// it (the round is the first, so a best) are counters.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "app/play/AutoPlayer.hpp"
#include "app/play/GameSession.hpp"
#include "app/play/ReplayRun.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/platform/DataFolder.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "game/replay/GhostTrack.hpp"
#include "game/replay/Replay.hpp"
#include "game/replay/ReplayRecorder.hpp"
#include "tests/support/TempDir.hpp"

namespace {

constexpr float kStep = 1.0f / 30.0f;
// No network: a new best is not uploaded.
Skarden::Backends Offline() {
    Skarden::Backends backends;
    backends.http = "null";
    return backends;
}

// Far more frames than a round takes; a round that has not ended by then is a fault.
constexpr int kMaxFrames = 60 * 30 * 5;

// One autoplayed round from a freshly loaded main scene; false when it did not end.
bool PlayOneRound(bool keep) {
    QuorvelFramework::Runtime::Utility::Random::SetSeed(1);
    Engine::Random::Shared().SetSeed(1);
    Skarden::GameSession session(Offline());
    if (keep) {
        session.Scene().AddSystem<Skarden::ReplayRecorder>();
    }
    std::string error;
    if (!session.Load("Scenes/Main", error)) {
        return false;
    }
    Skarden::AutoPlayOptions options;
    options.rounds = 1;
    options.seed = 1;
    Skarden::AutoPlayer player(options, [](const std::string&) {});
    player.Watch(session.Scene());
    session.Input().SetDriver([&player](Engine::InputState& input, const Engine::Time& time) {
        player.Drive(input, time);
    });
    for (int frame = 0; frame < kMaxFrames && !player.Done(); ++frame) {
        session.App().Step(kStep);
    }
    return player.Done();
}

void HeadlessRound(benchmark::State& state) {
    Engine::Log::SetEnabled(false);
    Testing::TempDir data;
    Skarden::RegisterAllComponents();
    Engine::DataFolder::Use(data.Path());
    for (auto _ : state) {
        if (!PlayOneRound(false)) {
            state.SkipWithError("the round did not end");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    Engine::Log::SetEnabled(true);
}
BENCHMARK(HeadlessRound)->Unit(benchmark::kMillisecond);

void ReplayedRound(benchmark::State& state) {
    Engine::Log::SetEnabled(false);
    Testing::TempDir data;
    Skarden::RegisterAllComponents();
    Engine::DataFolder::Use(data.Path());
    std::string error;
    std::optional<Skarden::Replay> replay;
    std::optional<Skarden::GhostTrack> ghost;
    if (PlayOneRound(true)) {
        replay = Skarden::Replay::Load(Skarden::ReplayRecorder::BestFile(), error);
        ghost = Skarden::GhostTrack::Load(Skarden::ReplayRecorder::GhostFile(), error);
    }
    if (!replay || !ghost) {
        state.SkipWithError(("no best round: " + error).c_str());
        return;
    }
    for (auto _ : state) {
        Skarden::GameSession session(Offline());
        std::optional<Skarden::ReplayOutcome> outcome;
        if (session.Load("Scenes/Main", error)) {
            outcome = Skarden::PlayReplay(*replay, session, error);
        }
        if (!outcome || !Skarden::SameDistance(outcome->distance, replay->distance)) {
            state.SkipWithError(outcome ? "the replay flew elsewhere" : error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    const std::size_t bytes = replay->Serialize().size();
    state.counters["bytes/round"] = static_cast<double>(bytes);
    state.counters["bytes/frame"] =
        static_cast<double>(bytes) / static_cast<double>(replay->frames.size());
    state.counters["ghost bytes/round"] = static_cast<double>(ghost->Serialize().size());
    state.counters["ghost poses/round"] = static_cast<double>(ghost->poses.size());
    Engine::Log::SetEnabled(true);
}
BENCHMARK(ReplayedRound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
