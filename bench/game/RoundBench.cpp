// A headless round in the real loop: simulated frames per second of wall time (items per
// second), against an empty scene's frame measured in the same run, and the heap allocations
// per frame once the first round has been played (round ends, which save the record and
// rebuild the car, included), counted by a counter that sees malloc, realloc and aligned
// allocations as well as operator new, and the share of frames that allocated nothing. The
// round runs with the full world (argument 1) and with the world switched off (0: no chunks,
// effects, sky, weather or ambient traffic; the road's collider stays).

#include <benchmark/benchmark.h>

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
    const uint64_t before = Bench::HeapAllocations();
    uint64_t quietFrames = 0;
    for (auto _ : state) {
        const uint64_t frameStart = Bench::HeapAllocations();
        session.App().Step(kStep);
        quietFrames += Bench::HeapAllocations() == frameStart ? 1u : 0u;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["allocations/frame"] = static_cast<double>(Bench::HeapAllocations() - before) /
                                          static_cast<double>(state.iterations());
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
