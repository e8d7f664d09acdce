// Replays against the rounds they keep: whole headless rounds per second played by the
// built-in player (items per second; each in a session of its own, from loading the main
// scene to the round's end), and the same round replayed from its file per second in the
// same way, so the two rates compare in one run. The replay's size per round is a counter.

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
    if (PlayOneRound(true)) {
        replay = Skarden::Replay::Load(Skarden::ReplayRecorder::LastFile(), error);
    }
    if (!replay) {
        state.SkipWithError(("no replay: " + error).c_str());
        return;
    }
    for (auto _ : state) {
        Skarden::GameSession session(Offline());
        if (!session.Load("Scenes/Main", error) || !Skarden::PlayReplay(*replay, session, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    const std::size_t bytes = replay->Serialize().size();
    state.counters["bytes/round"] = static_cast<double>(bytes);
    state.counters["bytes/frame"] =
        static_cast<double>(bytes) / static_cast<double>(replay->frames.size());
    Engine::Log::SetEnabled(true);
}
BENCHMARK(ReplayedRound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
