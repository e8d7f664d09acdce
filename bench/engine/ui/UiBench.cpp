// Layout and drawing of a 49-row scroll list (a label and a button per row) through the UI
// system into the renderer's sprites, on the null backend: the frame time as a ratio to an empty
// frame measured in the same run, the draw calls the sprites would take, and the heap
// allocations per frame while nothing changes (the goal is none).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/support/HeapCounter.hpp"
#include "engine/assets/Template.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/UiComponents.hpp"

namespace {

constexpr float kFrame = 1.0f / 30.0f;

// With top set, both anchors lie on the parent's top edge, so height is the rect's own height and
// a negative y moves it down. nlohmann::json turns a braced list into an object only if every
// element is a pair starting with a string; other lists, such as the anchors, become arrays.
nlohmann::json Rect(float y, float height, bool top) {
    return {{"type", "UiRect"},    {"m_AnchorMin", {0, top ? 1 : 0}}, {"m_AnchorMax", {1, 1}},
            {"m_Pivot", {0.5, 1}}, {"m_AnchoredPosition", {0, y}},    {"m_SizeDelta", {0, height}}};
}

// Rows are 56 high and placed 60 apart, which leaves a gap of 4. Row 48 starts at -2880 and ends
// at -2936, inside the content's height of 49 * 60 = 2940, so a change to the row count or spacing
// must be made there too.
nlohmann::json List() {
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 0; i < 49; ++i) {
        rows.push_back(
            {{"name", "Row" + std::to_string(i)},
             {"components",
              {Rect(-60.0f * static_cast<float>(i), 56, true),
               {{"type", "Image"}, {"m_Color", {0.2, 0.3, 0.5, 1}}},
               {{"type", "Button"}}}},
             {"children",
              {{{"name", "Label"},
                {"components",
                 {{{"type", "UiRect"},
                   {"m_AnchorMin", {0, 0}},
                   {"m_AnchorMax", {1, 1}},
                   {"m_SizeDelta", {0, 0}}},
                  {{"type", "Text"},
                   {"m_Text", "第 " + std::to_string(i + 1) + " 名  Player " + std::to_string(i)},
                   {"m_FontSize", 26},
                   {"m_Alignment", 3},
                   {"m_RaycastTarget", false}}}}}}}});
    }
    // The list is 640 high against 2940 of content, so about 10.7 rows fit in it at once. The ref
    // spells out the names of the nodes below Canvas, so renaming List or Content means changing
    // it as well.
    return {{"name", "Canvas"},
            {"components",
             {{{"type", "UiRect"}},
              {{"type", "Canvas"}, {"m_ScaleMode", 1}, {"m_ReferenceResolution", {1280, 720}}}}},
            {"children",
             {{{"name", "List"},
               {"components",
                {{{"type", "UiRect"}, {"m_SizeDelta", {600, 640}}},
                 {{"type", "Image"}},
                 {{"type", "RectMask"}},
                 {{"type", "ScrollView"}, {"m_Content", {{"ref", "List/Content"}}}}}},
               {"children",
                {{{"name", "Content"},
                  {"components", {Rect(0, 49 * 60, true)}},
                  {"children", rows}}}}}}}};
}

// Mean wall time over the run; frames must be above zero, as it is the divisor.
double SecondsPerFrame(Engine::Scene& scene, int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        scene.Frame(kFrame);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

void ScrollListFrame(benchmark::State& state) {
    Engine::RegisterUiComponents();
    Engine::Scene empty;
    empty.MakeCurrent();
    Engine::Renderer::Of(empty);
    // The time is dropped: these frames only let the empty scene settle before its allocations and
    // time are taken.
    SecondsPerFrame(empty, 100);
    const uint64_t emptyBefore = Bench::HeapAllocations();
    const double emptySeconds = SecondsPerFrame(empty, 2000);
    // The divisor must match the 2000 frames run just above.
    const double emptyAllocations =
        static_cast<double>(Bench::HeapAllocations() - emptyBefore) / 2000.0;

    // The empty scene stays alive but runs no more frames, so its cost does not enter the list's
    // timing.
    Engine::Scene scene;
    scene.MakeCurrent();
    Engine::Renderer& renderer = Engine::Renderer::Of(scene);
    Engine::Template("list", List()).Instantiate(scene);
    // Warm up: glyphs baked, layouts cached, buffers grown.
    SecondsPerFrame(scene, 5);
    const uint64_t before = Bench::HeapAllocations();
    uint64_t frames = 0;
    // Timed by hand, because the ratio needs the seconds per frame inside this function.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.Frame(kFrame);
        ++frames;
    }
    const double listSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(frames);
    state.counters["x empty frame"] = listSeconds / emptySeconds;
    // Read once after the loop, so it is not an average over the frames.
    state.counters["draw calls"] = renderer.LastStats().drawCalls;
    state.counters["allocations/frame"] =
        static_cast<double>(Bench::HeapAllocations() - before) / static_cast<double>(frames);
    state.counters["allocations/empty frame"] = emptyAllocations;
}
BENCHMARK(ScrollListFrame);

}  // namespace

BENCHMARK_MAIN();
