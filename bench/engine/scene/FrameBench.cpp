// Per-frame cost of the scene loop: 10,000 components with a per-frame step, and 10,000 tasks
// resumed every frame on a shared wait, each against a plain loop doing the same work, with
// the heap allocations counted per frame once the loop is warm.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/support/HeapCounter.hpp"
#include "engine/scene/Scene.hpp"

namespace {

constexpr int kCount = 10000;

struct Counter {
    virtual ~Counter() = default;
    virtual void Step() { ++value; }
    uint64_t value = 0;
};

class Ticker : public Engine::Component {
  public:
    uint64_t value = 0;

  protected:
    void OnFrame() override { ++value; }
};

void PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Counter>> counters;
    for (int i = 0; i < kCount; ++i) {
        counters.push_back(std::make_unique<Counter>());
    }
    for (auto _ : state) {
        for (auto& counter : counters) {
            counter->Step();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainVirtualLoop);

// Warm the scene up, then time its frames and report the heap allocations made per frame.
void TimeFrames(benchmark::State& state, Engine::Scene& scene) {
    scene.Frame(0.0f);
    scene.Frame(0.0f);
    uint64_t before = Bench::HeapAllocations();
    uint64_t frames = 0;
    for (auto _ : state) {
        scene.Frame(1.0f / 30.0f);
        ++frames;
    }
    state.counters["allocations/frame"] =
        static_cast<double>(Bench::HeapAllocations() - before) / static_cast<double>(frames);
}

void SceneFrameWith10kComponents(benchmark::State& state) {
    Engine::Scene scene;
    for (int i = 0; i < kCount; ++i) {
        scene.CreateObject("object")->AddComponent<Ticker>();
    }
    TimeFrames(state, scene);
}
BENCHMARK(SceneFrameWith10kComponents);

class Host : public Engine::Component {};

Engine::Task EveryFrame(const Engine::WaitNextFrame& wait, uint64_t& steps) {
    while (true) {
        ++steps;
        co_await wait;
    }
}

void SceneFrameResuming10kTasks(benchmark::State& state) {
    Engine::Scene scene;
    Host* host = scene.CreateObject("host")->AddComponent<Host>();
    static const Engine::WaitNextFrame shared;
    uint64_t steps = 0;
    for (int i = 0; i < kCount; ++i) {
        host->StartTask(EveryFrame(shared, steps));
    }
    TimeFrames(state, scene);
    benchmark::DoNotOptimize(steps);
}
BENCHMARK(SceneFrameResuming10kTasks);

void EmptySceneFrame(benchmark::State& state) {
    Engine::Scene scene;
    for (auto _ : state) {
        scene.Frame(1.0f / 30.0f);
    }
}
BENCHMARK(EmptySceneFrame);

}  // namespace

BENCHMARK_MAIN();
