// The audio service's cost per frame with every voice busy, against a frame of the same scene
// with the service idle, both measured in this run; and the heap allocations per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/support/HeapCounter.hpp"
#include "engine/assets/Template.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/services/AudioComponent.hpp"
#include "framework/services/ServiceComponents.hpp"

namespace {

using QuorvelFramework::Runtime::AudioComponent;
using QuorvelFramework::Runtime::AudioEnum;
using QuorvelFramework::Runtime::SoundAgentHelper;
using QuorvelFramework::Runtime::SoundModuleType;

constexpr float kFrame = 1.0f / 30.0f;
constexpr int kSoundVoices = 8;
constexpr int kUiVoices = 4;

// What each frame does to the service.
enum class Load {
    Idle,       // nothing plays
    Replaying,  // every voice and the music play; each frame one sound and one interface sound
                // take over the oldest voices of their full pools
    Fading,     // every voice and the music are in a long fade
};

// The main scene's audio service on the null backend, which keeps time like a sound card.
struct AudioBench {
    explicit AudioBench(Load load) : m_Load(load) {
        QuorvelFramework::Runtime::RegisterServiceComponents();
        scene.AddSystem<Engine::AudioDevice>("null");
        Engine::Template node("Audio", nlohmann::json::parse(R"({
            "name": "Audio",
            "components": [{"type": "AudioComponent",
                            "SoundGroups": [{"ref": "Sound"}, {"ref": "UISound"}]}],
            "children": [
                {"name": "Sound", "components": [{"type": "SoundGroupHelper",
                    "m_SoundModuleType": 1, "m_MaxVoices": 8}]},
                {"name": "UISound", "components": [{"type": "SoundGroupHelper",
                    "m_SoundModuleType": 2, "m_MaxVoices": 4}]}]})"));
        audio = node.Instantiate(scene)->GetComponent<AudioComponent>();
        // Clips long enough that no voice ends while measured.
        auto longClip = std::make_shared<const Engine::AudioClip>(
            "Long", 22050, 1, std::vector<std::int16_t>(22050 * 600));
        for (const char* name : {"Bgm", "N2O", "Button"}) {
            audio->AudioClips[name] = longClip;
        }
        if (load == Load::Idle) {
            return;
        }
        voices.push_back(audio->PlaySound(SoundModuleType::Music, AudioEnum::Bgm));
        for (int i = 0; i < kSoundVoices; ++i) {
            voices.push_back(audio->PlaySound(SoundModuleType::Sound, AudioEnum::N2O));
        }
        for (int i = 0; i < kUiVoices; ++i) {
            voices.push_back(audio->PlaySound(SoundModuleType::UISound, AudioEnum::Button));
        }
        if (load == Load::Fading) {
            for (SoundAgentHelper* voice : voices) {
                voice->Stop(500.0f);
            }
        }
        Frame();
    }
    ~AudioBench() { scene.Clear(); }

    void Frame() {
        if (m_Load == Load::Replaying) {
            audio->PlaySound(SoundModuleType::Sound, AudioEnum::N2O);
            audio->PlayUISound(AudioEnum::Button);
        }
        scene.Frame(kFrame);
    }

    double SecondsPerFrame(int frames) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            Frame();
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        return spent.count() / frames;
    }

    Engine::Scene scene;
    AudioComponent* audio = nullptr;
    std::vector<SoundAgentHelper*> voices;

  private:
    Load m_Load;
};

// An idle frame first (one audio service at a time, as in the game), then the busy one.
double IdleSecondsPerFrame(int frames) {
    AudioBench idle(Load::Idle);
    return idle.SecondsPerFrame(frames);
}

void Measure(benchmark::State& state, Load load) {
    constexpr int kSample = 2000;
    const double idleFirst = IdleSecondsPerFrame(kSample);
    const double idleSecond = IdleSecondsPerFrame(kSample);
    AudioBench busy(load);
    std::uint64_t frames = 0;
    const std::uint64_t before = Bench::HeapAllocations();
    for (auto _ : state) {
        busy.Frame();
        ++frames;
    }
    state.counters["allocations/frame"] =
        static_cast<double>(Bench::HeapAllocations() - before) / static_cast<double>(frames);
    // The smaller of two samples each, as timings on shared machines are noisy.
    const double busies = std::min(busy.SecondsPerFrame(kSample), busy.SecondsPerFrame(kSample));
    state.counters["ratio_to_idle_frame"] = busies / std::min(idleFirst, idleSecond);
}

void IdleAudioFrame(benchmark::State& state) {
    AudioBench idle(Load::Idle);
    for (auto _ : state) {
        idle.Frame();
    }
}

void AllVoicesBusyReplayingTwoPerFrame(benchmark::State& state) {
    Measure(state, Load::Replaying);
}

void AllVoicesFading(benchmark::State& state) {
    Measure(state, Load::Fading);
}

BENCHMARK(IdleAudioFrame);
BENCHMARK(AllVoicesBusyReplayingTwoPerFrame);
BENCHMARK(AllVoicesFading);

}  // namespace

BENCHMARK_MAIN();
