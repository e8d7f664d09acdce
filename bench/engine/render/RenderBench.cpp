// Frames per second of the OpenGL renderer at 1280 × 720 (run under Xvfb where there is no
// display): an empty scene, a street of a few hundred primitives, and the street with 10,000
// extra boxes. Each case reports its frame time as a ratio to the empty scene measured in the
// same run, and its draw calls per frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/gl/GlRenderBackend.hpp"
#include "engine/window/Window.hpp"

namespace {

// The window is opened on the first call and shared by the cases. A failure is kept too: later
// calls return null without trying again.
Engine::Window* SharedWindow() {
    static std::unique_ptr<Engine::Window> window = [] {
        Engine::WindowOptions options;
        options.hidden = true;
        // Waiting for the display's refresh would put a floor under the frame time and hide the
        // cost being measured.
        options.verticalSync = false;
        options.allowOffscreen = true;
        std::string error;
        auto opened = Engine::Window::Open(options, error);
        if (opened == nullptr) {
            std::fprintf(stderr, "no OpenGL window: %s\n", error.c_str());
        }
        return opened;
    }();
    return window.get();
}

// Returns the renderer so that the caller can adjust it further, as the ground planes do to stop
// casting shadows.
Engine::MeshRenderer* AddMesh(Engine::Scene& scene, Engine::PrimitiveMesh mesh,
                              const glm::vec3& position, const glm::vec3& scale,
                              const glm::vec4& color) {
    Engine::SceneObject* object = scene.CreateObject("Mesh");
    object->GetTransform().SetPosition(position);
    object->GetTransform().SetLocalScale(scale);
    auto* renderer = object->AddComponent<Engine::MeshRenderer>();
    renderer->SetMesh(mesh);
    renderer->GetMaterial().SetColor(color);
    return renderer;
}

// A camera and a sun; with `street`, a road, houses and trees (about 300 primitives); plus
// `extraBoxes` small boxes spread over the view.
std::unique_ptr<Engine::Scene> BuildScene(bool street, int extraBoxes) {
    auto scene = std::make_unique<Engine::Scene>();
    scene->MakeCurrent();
    std::string error;
    // The window is dereferenced here, so callers must first check that SharedWindow() is not
    // null, as RenderScene does.
    auto backend = Engine::CreateGlRenderBackend(*SharedWindow(), error);
    if (backend == nullptr) {
        std::fprintf(stderr, "no OpenGL renderer: %s\n", error.c_str());
        std::abort();
    }
    Engine::Renderer::Of(*scene).SetBackend(std::move(backend));
    // The camera and the shadowing sun are in the empty scene too, so their cost is part of the
    // baseline.
    Engine::SceneObject* camera = scene->CreateObject("Camera");
    camera->GetTransform().SetPosition({0.0f, 3.0f, -8.0f});
    camera->GetTransform().LookAt({0.0f, 0.0f, 30.0f});
    camera->AddComponent<Engine::Camera>();
    Engine::SceneObject* sun = scene->CreateObject("Sun");
    sun->GetTransform().SetEulerAngles({45.0f, -30.0f, 0.0f});
    sun->AddComponent<Engine::Light>()->SetShadows(true);
    if (street) {
        using Engine::PrimitiveMesh;
        // The ground receives shadows but casts none, as in the game's content.
        AddMesh(*scene, PrimitiveMesh::Plane, {0.0f, 0.0f, 200.0f}, {8.0f, 1.0f, 500.0f},
                {0.3f, 0.3f, 0.3f, 1.0f})
            ->SetCastShadows(false);
        // Lies 0.01 below the road it overlaps, so the two do not flicker at equal depth.
        AddMesh(*scene, PrimitiveMesh::Plane, {0.0f, -0.01f, 200.0f}, {400.0f, 1.0f, 500.0f},
                {0.3f, 0.6f, 0.3f, 1.0f})
            ->SetCastShadows(false);
        // Each pass adds a trunk, a crown and a house, 300 primitives in all, on alternating sides
        // and 4 apart: i = 3 puts the tree at x = 9 and the house at x = 20, both at z = 12.
        for (int i = 0; i < 100; ++i) {
            const float side = i % 2 == 0 ? -1.0f : 1.0f;
            const float z = static_cast<float>(i) * 4.0f;
            AddMesh(*scene, PrimitiveMesh::Cylinder, {side * 9.0f, 1.0f, z}, {0.3f, 2.0f, 0.3f},
                    {0.4f, 0.3f, 0.2f, 1.0f});
            AddMesh(*scene, PrimitiveMesh::Sphere, {side * 9.0f, 2.8f, z}, glm::vec3(2.0f),
                    {0.2f, 0.5f, 0.2f, 1.0f});
            AddMesh(*scene, PrimitiveMesh::Box, {side * 20.0f, 3.0f, z}, {8.0f, 6.0f, 3.5f},
                    {0.8f, 0.7f, 0.6f, 1.0f});
        }
    }
    // Rows of 100 boxes, 0.8 apart across and 1.5 apart in depth, with heights cycling through
    // seven steps. Box 250 stands at x = 0, y = 2.3, z = 3.
    for (int i = 0; i < extraBoxes; ++i) {
        AddMesh(*scene, Engine::PrimitiveMesh::Box,
                {static_cast<float>(i % 100) * 0.8f - 40.0f,
                 0.3f + static_cast<float>(i % 7) * 0.4f, static_cast<float>(i / 100) * 1.5f},
                glm::vec3(0.4f), {0.2f, 0.3f, 0.9f, 1.0f});
    }
    return scene;
}

// Seconds per frame: the fastest of a few short runs, each finished on the device.
double SecondsPerFrame(Engine::Scene& scene, int frames) {
    auto& renderer = Engine::Renderer::Of(scene);
    // Larger than any real frame time, so the first run replaces it. Taking the minimum drops runs
    // slowed by other work on the machine.
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            scene.Frame(1.0f / 30.0f);
        }
        // OpenGL may queue commands, so the clock is read only after the device has finished;
        // otherwise the time could cover little more than submission.
        renderer.Backend().Finish();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      frames);
    }
    return best;
}

// Measured on the first call and kept, so the cases that follow divide by the same number.
double EmptySceneSecondsPerFrame() {
    static const double seconds = [] {
        auto scene = BuildScene(false, 0);
        // Warm-up frames keep the cost of first use out of the baseline.
        for (int i = 0; i < 30; ++i) {
            scene->Frame(1.0f / 30.0f);
        }
        return SecondsPerFrame(*scene, 30);
    }();
    return seconds;
}

void RenderScene(benchmark::State& state, bool street, int extraBoxes) {
    if (SharedWindow() == nullptr) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    // Taken before this case's scene is built: the first call makes an empty scene of its own,
    // which is gone again when it returns.
    const double baseline = EmptySceneSecondsPerFrame();
    auto scene = BuildScene(street, extraBoxes);
    // One frame outside the timed loop takes the new scene's first-frame work.
    scene->Frame(1.0f / 30.0f);
    auto& renderer = Engine::Renderer::Of(*scene);
    for (auto _ : state) {
        scene->Frame(1.0f / 30.0f);
        renderer.Backend().Finish();
    }
    // Timed again with the function that measured the baseline, so the ratio compares like with
    // like; the benchmark's own time comes from the loop above. A frame of 4 ms against an empty
    // one of 2 ms gives 250 fps and a ratio of 2.
    const double seconds = SecondsPerFrame(*scene, 30);
    state.counters["fps"] = 1.0 / seconds;
    state.counters["frame_time_vs_empty"] = seconds / baseline;
    // Both counts come from the renderer's latest statistics and are not averaged over the run.
    state.counters["draw_calls"] = renderer.LastStats().drawCalls;
    state.counters["instances"] = static_cast<double>(renderer.LastStats().instances);
    scene.reset();
}

// The empty case is divided by a baseline of the same kind of scene, so its ratio should be near
// 1, and its distance from 1 shows the noise in the others.
BENCHMARK_CAPTURE(RenderScene, Empty, false, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderScene, Street, true, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderScene, StreetAnd10000Boxes, true, 10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
