// Cost of one physics step (a scene frame of one fixed step) with 200 boxes resting on a road,
// awake and asleep, as a ratio to an empty step measured in the same run.

#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/physics/Physics.hpp"
#include "engine/scene/Scene.hpp"

namespace {

constexpr int kBodies = 200;
constexpr float kStep = Engine::Time::kFixedDeltaTime;

// Seconds per step of the empty world, measured first.
double s_EmptyStep = 0.0;

class Yard {
  public:
    explicit Yard(int bodies) {
        m_Scene.AddSystem<Engine::PhysicsWorld>("bullet");
        Engine::SceneObject* road = m_Scene.CreateObject("Road");
        road->GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
        road->AddComponent<Engine::BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
        for (int i = 0; i < bodies; ++i) {
            Engine::SceneObject* box = m_Scene.CreateObject("Box" + std::to_string(i));
            box->GetTransform().SetPosition({2.0f * float(i % 20), 0.5f, 2.0f * float(i / 20)});
            box->AddComponent<Engine::BoxCollider>();
            m_Bodies.push_back(box->AddComponent<Engine::RigidBody>());
        }
    }

    void Settle() {
        for (int i = 0; i < 300 && !AllAsleep(); ++i) {
            m_Scene.Frame(kStep);
        }
    }
    bool AllAsleep() const {
        for (const Engine::RigidBody* body : m_Bodies) {
            if (!body->IsSleeping()) {
                return false;
            }
        }
        return true;
    }
    void WakeAll() {
        for (Engine::RigidBody* body : m_Bodies) {
            body->WakeUp();
        }
    }
    void Step() { m_Scene.Frame(kStep); }

  private:
    Engine::Scene m_Scene;
    std::vector<Engine::RigidBody*> m_Bodies;
};

// Time the loop by hand as well, so later cases can report their ratio to the empty step.
template <class Body>
double SecondsPerIteration(benchmark::State& state, Body body) {
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return state.iterations() > 0 ? elapsed.count() / double(state.iterations()) : 0.0;
}

void ReportRatio(benchmark::State& state, double seconds) {
    if (s_EmptyStep > 0.0) {
        state.counters["x_empty_step"] = seconds / s_EmptyStep;
    }
}

void EmptyStep(benchmark::State& state) {
    Yard yard(0);
    s_EmptyStep = SecondsPerIteration(state, [&] { yard.Step(); });
}

void AwakeStep(benchmark::State& state) {
    Yard yard(kBodies);
    yard.Settle();
    ReportRatio(state, SecondsPerIteration(state, [&] {
                    yard.WakeAll();
                    yard.Step();
                }));
}

void SleepingStep(benchmark::State& state) {
    Yard yard(kBodies);
    yard.Settle();
    if (!yard.AllAsleep()) {
        state.SkipWithError("the boxes did not fall asleep");
        return;
    }
    ReportRatio(state, SecondsPerIteration(state, [&] { yard.Step(); }));
}

// Registered in this order: the empty step is the baseline of the others.
BENCHMARK(EmptyStep);
BENCHMARK(AwakeStep);
BENCHMARK(SleepingStep);

}  // namespace

BENCHMARK_MAIN();
