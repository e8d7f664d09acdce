// A headless round in the real loop: simulated frames per second of processor time (items per
// second), against an empty scene's frame measured in the same run, and the heap allocations
// once the first round has been played, counted by a counter that sees malloc, realloc and
// aligned allocations as well as operator new: per frame of a round (from the run-up to the
// car's rest), per frame between rounds (the round's end, which saves the record, the result
// panel and the lobby) and in all, with the share of frames that allocated nothing. The
// round runs with the full world (argument 1) and with the world switched off (0: no chunks,
// effects, sky, weather or ambient traffic; the road's collider stays).
// SKARDEN_TRACE_FRAME=N writes the calling stack of every allocation of the N-th measured
// frame of a round to standard error.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "app/play/AutoPlayer.hpp"
#include "app/play/GameSession.hpp"
#include "bench/support/HeapCounter.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/CarState.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "tests/support/TempDir.hpp"

namespace {

constexpr float kStep = 1.0f / 30.0f;

void EmptySceneFrame(benchmark::State& state) {
    Engine::Scene scene;
    for (auto _ : state) {
        scene.Frame(kStep);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(EmptySceneFrame);

void HeadlessRoundFrame(benchmark::State& state) {
    Engine::Log::SetEnabled(false);
    Testing::TempDir data;
    Skarden::RegisterAllComponents();
    Engine::DataFolder::Use(data.Path());
    QuorvelFramework::Runtime::Utility::Random::SetSeed(1);
    Engine::Random::Shared().SetSeed(1);
    Engine::Preferences store(data / "preferences.json");
    Skarden::GameSession session;
    std::string error;
    if (!session.Load("Scenes/Main", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (state.range(0) == 0) {
        for (const char* world :
             {"Chunk", "Effect", "Sky", "Environment", "Light", "DynamicObjectSpawn"}) {
            if (Engine::SceneObject* object = session.Scene().FindObject(world)) {
                object->SetActive(false);
            }
        }
    }
    for (auto* settings :
         session.Scene().FindComponents<QuorvelFramework::Runtime::SettingComponent>()) {
        settings->UseStore(store);
    }
    Skarden::AutoPlayOptions options;
    options.rounds = std::numeric_limits<int>::max();
    options.seed = 1;
    Skarden::AutoPlayer player(options, [](const std::string&) {});
    player.Watch(session.Scene());
    session.Input().SetDriver([&player](Engine::InputState& input, const Engine::Time& time) {
        player.Drive(input, time);
    });
    while (player.RoundsPlayed() < 1) {
        session.App().Step(kStep);
    }
    const auto* central =
        session.Scene().FindComponents<Skarden::CentralControlComponent>().front();
    auto inRound = [central] {
        const Skarden::CarControl* car = central->CarControl.Get();
        return car != nullptr && car->State != Skarden::CarState::Wait;
    };
    const char* traced = std::getenv("SKARDEN_TRACE_FRAME");
    const uint64_t traceFrame = traced != nullptr ? std::strtoull(traced, nullptr, 10) : 0;
    const int roundsBefore = player.RoundsPlayed();
    const uint64_t before = Bench::HeapAllocations();
    uint64_t quietFrames = 0;
    uint64_t roundFrames = 0;
    uint64_t roundAllocations = 0;
    for (auto _ : state) {
        const bool round = inRound();
        roundFrames += round ? 1u : 0u;
        const bool trace = round && roundFrames == traceFrame;
        Bench::TraceAllocations(trace);
        const uint64_t frameStart = Bench::HeapAllocations();
        session.App().Step(kStep);
        const uint64_t made = Bench::HeapAllocations() - frameStart;
        Bench::TraceAllocations(false);
        quietFrames += made == 0 ? 1u : 0u;
        roundAllocations += round ? made : 0u;
    }
    const auto frames = static_cast<double>(state.iterations());
    const double all = static_cast<double>(Bench::HeapAllocations() - before);
    const double between = frames - static_cast<double>(roundFrames);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["allocations/frame"] = all / frames;
    state.counters["in round/frame"] =
        roundFrames > 0 ? static_cast<double>(roundAllocations) / static_cast<double>(roundFrames)
                        : 0.0;
    state.counters["between rounds/frame"] =
        between > 0.0 ? (all - static_cast<double>(roundAllocations)) / between : 0.0;
    state.counters["per round end"] =
        (all - static_cast<double>(roundAllocations)) /
        std::max(1.0, static_cast<double>(player.RoundsPlayed() - roundsBefore));
    // The frames that allocated nothing: the steady middle of a round; what allocates is
    // the events (a round's end, a shake, a sound started, new particles).
    state.counters["quiet frames %"] =
        100.0 * static_cast<double>(quietFrames) / static_cast<double>(state.iterations());
    state.counters["rounds"] = static_cast<double>(player.RoundsPlayed());
    Engine::Log::SetEnabled(true);
}
BENCHMARK(HeadlessRoundFrame)->ArgName("world")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
