/*
 * Joins a window, the OpenGL backend and SDL's input to a scene, and detaches the backend and
 * input when the host goes. Run settings reach the window, input and renderer through Apply: Open
 * calls it once the backend is in place, SetQualityChoice repeats it with the settings saved last,
 * and Follow has the application call it on changes. Run follows the application and then hands
 * over to its loop, while RenderScreenshot steps a given number of frames without following.
 */
#include "engine/window/WindowHost.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/core/Log.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/gl/GlRenderBackend.hpp"

namespace Engine {

WindowHost::WindowHost(Scene& scene, const InputBindings& bindings)
    : m_Scene(scene), m_Input(bindings) {}

std::unique_ptr<WindowHost> WindowHost::Open(Scene& scene, const WindowOptions& window,
                                             const RunSettings& settings, std::string& error) {
    // The run settings decide vertical sync, whatever the caller's window options say.
    WindowOptions options = window;
    options.verticalSync = settings.verticalSync;
    std::unique_ptr<Window> opened = Window::Open(options, error);
    if (opened == nullptr) {
        return nullptr;
    }
    // If this fails, `opened` still owns the window and closes it on return.
    auto backend = CreateGlRenderBackend(*opened, error);
    if (backend == nullptr) {
        return nullptr;
    }
    std::unique_ptr<WindowHost> host(new WindowHost(
        scene, InputBindings::Load(DataFolder::Current() / InputBindings::kFileName)));
    // Moving the pointer does not move the Window, so the address the backend was created with
    // stays valid.
    host->m_Window = std::move(opened);
    host->m_Input.SetWindow(host->m_Window.get());
    Renderer& renderer = Renderer::Of(scene);
    renderer.SetBackend(std::move(backend));
    // Needs the backend set above, because Apply asks it whether it is a software rasteriser.
    host->Apply(settings);
    // The path is worked out at each press, not now, so each screenshot gets its own time stamp.
    host->m_Input.SetScreenshotHandler(
        [&renderer] { renderer.RequestScreenshot(NextScreenshotPath()); });
    // An Input system already in the scene is kept and only given a new source; otherwise one is
    // added. Either way the scene now points into this host, until the destructor clears it.
    if (Input* input = scene.GetSystem<Input>(); input != nullptr) {
        input->SetSource(&host->m_Input);
    } else {
        scene.AddSystem<Input>(&host->m_Input);
    }
    return host;
}

WindowHost::~WindowHost() {
    // The application may have gone before the host, so m_Followed is used only while it is still
    // the current one. The listener holds `this` and must not outlive the host.
    if (m_Followed != nullptr && Application::Current() == m_Followed) {
        m_Followed->SetRunSettingsListener(nullptr);
    }
    // The OpenGL backend must go before its context does.
    if (Renderer* renderer = m_Scene.GetSystem<Renderer>(); renderer != nullptr) {
        renderer->SetBackend(nullptr);
    }
    // The source is a member of this host, so the scene would otherwise be left with a dangling
    // pointer.
    if (Input* input = m_Scene.GetSystem<Input>(); input != nullptr) {
        input->SetSource(nullptr);
    }
}

// Depends on its arguments alone, so Apply can also call it to find what the full picture would
// be. Full ignores a software rasteriser, Cheap applies on any renderer, and Auto is cheap only on
// a software one.
RenderQuality WindowHost::QualityFor(const RunSettings& settings, bool softwareRasteriser,
                                     QualityChoice choice) {
    RenderQuality quality;
    // Out-of-range settings are pulled to the nearest limit: 32 samples become 16, and a shadow
    // quality of 5 becomes 2. The clamp also keeps the cast within 0 to 2.
    quality.antiAliasing = std::clamp(settings.antiAliasing, 0, 16);
    quality.shadows = static_cast<ShadowQuality>(std::clamp(settings.shadowQuality, 0, 2));
    const bool cheap =
        choice == QualityChoice::Cheap || (choice == QualityChoice::Auto && softwareRasteriser);
    if (cheap) {
        // On a CPU every pixel and every sample costs: one sample a pixel, light worked out
        // at the triangles' corners, and no sun shadows (their map and one lookup a pixel
        // cost a software rasteriser as much as the rest of the street). The scene is still
        // drawn at the window's size: scaling a smaller picture up costs such a renderer
        // about as much as it saves.
        quality.antiAliasing = 0;
        quality.shadows = ShadowQuality::Off;
        quality.shadowMapSize = 1024;
        quality.perVertexLighting = true;
        // Its triangles cost too (their set-up is not shared out among the cores).
        quality.meshDetail = MeshDetail::Coarse;
    }
    return quality;
}

void WindowHost::SetQualityChoice(QualityChoice choice) {
    m_QualityChoice = choice;
    Apply(m_Settings);
}

void WindowHost::Apply(const RunSettings& settings) {
    m_Window->SetVerticalSync(settings.verticalSync);
    m_Window->SetScreenSaver(!settings.neverSleep);
    m_Input.SetRunInBackground(settings.runInBackground);
    Renderer& renderer = Renderer::Of(m_Scene);
    const RenderQuality quality =
        QualityFor(settings, renderer.Backend().SoftwareRasteriser(), m_QualityChoice);
    // Logged only when the quality changes, since Apply also runs for settings that leave the
    // picture alone. The cheap note appears when the result differs from what Full would give for
    // the same settings.
    if (quality != renderer.Quality()) {
        char line[160];
        std::snprintf(
            line, sizeof line,
            "Picture: %d× anti-aliasing, %s shadows from a %d-texel map, lit per %s, %s round "
            "shapes%s.",
            quality.antiAliasing,
            quality.shadows == ShadowQuality::Off    ? "no"
            : quality.shadows == ShadowQuality::Hard ? "hard"
                                                     : "soft",
            quality.shadowMapSize, quality.perVertexLighting ? "vertex" : "pixel",
            quality.meshDetail == MeshDetail::Coarse ? "coarse" : "smooth",
            quality != QualityFor(settings, false, QualityChoice::Full) ? " (the cheap picture)"
                                                                        : "");
        Log::Info(line);
    }
    renderer.SetQuality(quality);
    // Kept for SetQualityChoice, which passes m_Settings itself back in; assigning it to itself is
    // then harmless.
    m_Settings = settings;
}

void WindowHost::Follow(Application& application) {
    m_Followed = &application;
    // The listener reports later changes, so the present settings are applied separately below.
    application.SetRunSettingsListener([this](const RunSettings& settings) { Apply(settings); });
    Apply(application.GetRunSettings());
}

std::uint64_t WindowHost::Run(Application& application, std::uint64_t maxFrames) {
    Follow(application);
    return application.RunRealTime(maxFrames);
}

// Runs all but the last frame, then asks for a capture and runs one more. With 10 frames that is 9
// and then 1; 0 and 1 both run a single frame.
std::optional<std::string> WindowHost::RenderScreenshot(Application& application,
                                                        std::uint64_t frames,
                                                        const std::filesystem::path& file) {
    // A target rate of 0 or less means no fixed rate, so 30 stands in and the step never divides
    // by zero.
    const int rate = application.TargetFrameRate() > 0 ? application.TargetFrameRate() : 30;
    const float step = 1.0f / static_cast<float>(rate);
    if (frames > 1) {
        application.RunFrames(frames - 1, step);
    }
    Renderer& renderer = Renderer::Of(m_Scene);
    // Has to be asked for before the last frame runs, as it applies to the next one drawn.
    renderer.CaptureNextFrame();
    if (application.RunFrames(1, step) == 0) {
        return "cannot write the screenshot '" + file.string() +
               "': the game quit before its last frame";
    }
    std::shared_ptr<Image> image = renderer.TakeCapture();
    if (image == nullptr) {
        return "cannot write the screenshot '" + file.string() + "': the renderer has no pixels";
    }
    return image->WritePng(file);
}

// Chooses a free name without creating the file. The first in a second has no number, the next
// ends in -2, then -3.
std::filesystem::path WindowHost::NextScreenshotPath() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The stamp takes 15 characters and a terminator, well within the buffer.
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &utc);
    const std::filesystem::path folder = DataFolder::Current() / "Screenshots";
    std::filesystem::path file = folder / ("skarden-" + std::string(stamp) + ".png");
    // Two in the same second get a number.
    for (int n = 2; std::filesystem::exists(file); ++n) {
        file = folder / ("skarden-" + std::string(stamp) + "-" + std::to_string(n) + ".png");
    }
    return file;
}

}  // namespace Engine
