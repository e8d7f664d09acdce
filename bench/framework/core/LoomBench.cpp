// Throughput of the main-thread dispatcher: 4 producer threads queue actions, the main thread
// runs them in one frame. The baseline is a plain mutex-guarded queue of the same actions,
// drained the same way; the dispatcher's run reports its time per action as a ratio to the
// baseline measured earlier in the same run ("vs_plain_queue", 1.0 = as fast).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/scene/Scene.hpp"
#include "framework/core/Loom.hpp"

namespace {

constexpr int kProducers = 4;
constexpr int kActionsPerProducer = 5000;
constexpr int64_t kActionsPerIteration = int64_t{kProducers} * kActionsPerProducer;

double s_BaselineSecondsPerAction = 0.0;

template <class Queue>
void Produce(Queue queue) {
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue] {
            for (int i = 0; i < kActionsPerProducer; ++i) {
                queue();
            }
        });
    }
    for (auto& producer : producers) {
        producer.join();
    }
}

double SecondsPerAction(const benchmark::State& state, double seconds) {
    return seconds / static_cast<double>(state.iterations() * kActionsPerIteration);
}

void PlainMutexQueue(benchmark::State& state) {
    std::mutex lock;
    std::vector<std::function<void()>> queue;
    std::vector<std::function<void()>> running;
    int64_t ran = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Produce([&] {
            std::lock_guard guard(lock);
            queue.emplace_back([&ran] { ++ran; });
        });
        {
            std::lock_guard guard(lock);
            running.swap(queue);
        }
        for (const auto& action : running) {
            action();
        }
        running.clear();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(ran);
    s_BaselineSecondsPerAction = SecondsPerAction(state, seconds);
    state.SetItemsProcessed(state.iterations() * kActionsPerIteration);
}

void LoomDispatch(benchmark::State& state) {
    Engine::Scene scene;
    scene.CreateObject("Loom")->AddComponent<QuorvelFramework::Runtime::Loom>();
    int64_t ran = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Produce([&ran] { QuorvelFramework::Runtime::Loom::QueueOnMainThread([&ran] { ++ran; }); });
        scene.Frame(1.0f / 30);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (ran != state.iterations() * kActionsPerIteration) {
        state.SkipWithError("the dispatcher lost actions");
    }
    state.SetItemsProcessed(state.iterations() * kActionsPerIteration);
    if (s_BaselineSecondsPerAction > 0.0) {
        state.counters["vs_plain_queue"] =
            SecondsPerAction(state, seconds) / s_BaselineSecondsPerAction;
    }
}

}  // namespace

// Registered in this order, so the baseline has been measured when the dispatcher runs.
BENCHMARK(PlainMutexQueue)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoomDispatch)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
