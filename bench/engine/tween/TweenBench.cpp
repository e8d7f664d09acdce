#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/scene/Scene.hpp"
#include "engine/tween/Tweens.hpp"

namespace {

constexpr int kObjects = 1000;
constexpr float kFrame = 1.0f / 30.0f;

// A scene of the given number of objects, each with one endless tween when asked.
void Populate(Engine::Scene& scene, bool tweened) {
    auto& tweens = scene.AddSystem<Engine::Tweens>();
    for (int i = 0; i < kObjects; ++i) {
        Engine::SceneObject* object = scene.CreateObject("Object" + std::to_string(i));
        if (!tweened) {
            continue;
        }
        const auto offset = static_cast<float>(i);
        // A mix of the kinds the game runs: moves, turns, scales and plain values.
        switch (i % 4) {
            case 0:
                tweens.Move(*object, glm::vec3(offset, 1.0f, 2.0f), 2.0f)
                    .SetLoops(-1, Engine::LoopType::Yoyo);
                break;
            case 1:
                tweens.Rotate(*object, glm::vec3(0.0f, 90.0f, 0.0f), 1.5f).SetLoops(-1);
                break;
            case 2:
                tweens.Scale(*object, 2.0f, 1.0f).SetLoops(-1, Engine::LoopType::Yoyo);
                break;
            default:
                tweens
                    .Value<float>(
                        0.0f, 1.0f, 1.0f,
                        [object](const float& value) {
                            object->GetTransform().SetLocalPosition(glm::vec3(value));
                        },
                        object)
                    .SetLoops(-1);
                break;
        }
    }
}

double SecondsPerFrame(Engine::Scene& scene, int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        scene.Frame(kFrame);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / frames;
}

void EmptyFrame(benchmark::State& state) {
    Engine::Scene scene;
    Populate(scene, false);
    for (auto _ : state) {
        scene.Frame(kFrame);
    }
}

// 1,000 running tweens per frame, reported against a frame of the same scene without them,
// both measured here, in this run.
void ThousandTweens(benchmark::State& state) {
    Engine::Scene scene;
    Populate(scene, true);
    Engine::Scene empty;
    Populate(empty, false);
    for (auto _ : state) {
        scene.Frame(kFrame);
    }
    constexpr int kSample = 2000;
    double empties = SecondsPerFrame(empty, kSample);
    double tweened = SecondsPerFrame(scene, kSample);
    // The smaller of two samples each, as timings on shared machines are noisy.
    empties = std::min(empties, SecondsPerFrame(empty, kSample));
    tweened = std::min(tweened, SecondsPerFrame(scene, kSample));
    state.counters["ratio_to_empty_frame"] = tweened / empties;
}

BENCHMARK(EmptyFrame);
BENCHMARK(ThousandTweens);

}  // namespace

BENCHMARK_MAIN();
