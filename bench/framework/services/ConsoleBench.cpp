// The log console's UI cost with a full log: frames with the console open over 10000 collected
// messages, standing still and scrolling a screen's worth of rows every frame, as ratios to
// frames of the same console open over an empty log and over a log of one screen of lines (the
// same rows drawn; layout and drawing through the UI system into the renderer's sprites, null
// backend), and the heap allocations per frame.

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/support/HeapCounter.hpp"
#include "engine/assets/Template.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/UiComponents.hpp"
#include "engine/ui/UiSystem.hpp"
#include "framework/services/Console.hpp"
#include "framework/services/DebugComponent.hpp"
#include "framework/services/ServiceComponents.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using QuorvelFramework::Runtime::Console;
using QuorvelFramework::Runtime::DebugComponent;

constexpr float kFrame = 1.0f / 30.0f;

// This thread's processor time: on a machine shared with other builds, wall time mostly
// measures them.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The main scene's debug object with its console, open, in a scene of its own.
struct ConsoleScene {
    explicit ConsoleScene(std::size_t messages) {
        scene.MakeCurrent();
        Engine::Renderer::Of(scene);
        Engine::Ui::UiSystem::Of(scene).SetSurfaceSize({1280, 720});
        const nlohmann::json node = {
            {"name", "Debug"},
            {"components", {{{"type", "DebugComponent"}, {"Console", {{"ref", "Console"}}}}}},
            {"children", {{{"name", "Console"}, {"template", "UIPrefab/Console"}}}}};
        debug = Engine::Template("bench", node).Instantiate(scene)->GetComponent<DebugComponent>();
        debug->SetBuild(true, "1.0.0");
        scene.Frame(kFrame);
        debug->GetConsole()->ClearLines();
        for (std::size_t i = 0; i < messages; ++i) {
            Engine::Log::Write(i % 7 == 0 ? Engine::LogType::Warning : Engine::LogType::Log,
                               "Game slot " + std::to_string(i) +
                                   " filled; a line as long as most the game writes.");
        }
        debug->GetConsole()->SetActive(true);
        // Warm up: glyphs baked, rows made, layouts cached.
        Seconds(10, false);
    }
    ~ConsoleScene() { scene.Clear(); }

    // Processor seconds per frame; scrolling moves the list by a screen of rows each frame.
    double Seconds(int frames, bool scroll) {
        Engine::Ui::ScrollView* list = debug->GetConsole()->LogScroll();
        const double start = ThreadSeconds();
        for (int i = 0; i < frames; ++i) {
            if (scroll) {
                const float next = list->Offset() + 14 * 26.0f;
                list->SetOffset(next > list->MaxOffset() ? 0.0f : next);
            }
            scene.Frame(kFrame);
        }
        return (ThreadSeconds() - start) / frames;
    }

    Engine::Scene scene;
    DebugComponent* debug = nullptr;
};

void ConsoleFrame(benchmark::State& state) {
    Testing::TempDir data;
    Engine::DataFolder::Use(data.Path());
    Engine::Log::SetStandardErrorSink(false);
    Engine::RegisterUiComponents();
    QuorvelFramework::Runtime::RegisterServiceComponents();
    const bool scroll = state.range(0) != 0;
    double emptySeconds = 0.0;
    double screenSeconds = 0.0;
    {
        ConsoleScene empty(0);
        emptySeconds = empty.Seconds(300, false);
    }
    {
        ConsoleScene screen(20);
        screenSeconds = screen.Seconds(300, false);
    }
    ConsoleScene full(Console::kMaxMessages);
    const uint64_t before = Bench::HeapAllocations();
    uint64_t frames = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        seconds += full.Seconds(1, scroll);
        ++frames;
    }
    const double perFrame = seconds / static_cast<double>(frames);
    state.counters["x empty console"] = perFrame / emptySeconds;
    state.counters["x one screen of lines"] = perFrame / screenSeconds;
    state.counters["allocations/frame"] =
        static_cast<double>(Bench::HeapAllocations() - before) / static_cast<double>(frames);
    state.counters["rows made"] = static_cast<double>(full.debug->GetConsole()->RowObjectCount());
    Engine::Log::SetStandardErrorSink(true);
}
BENCHMARK(ConsoleFrame)->Arg(0)->Arg(1)->ArgName("scrolling");

}  // namespace

BENCHMARK_MAIN();
