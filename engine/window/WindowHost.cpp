#include "engine/window/WindowHost.hpp"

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
    WindowOptions options = window;
    options.verticalSync = settings.verticalSync;
    options.antiAliasing = settings.antiAliasing;
    std::unique_ptr<Window> opened = Window::Open(options, error);
    if (opened == nullptr) {
        return nullptr;
    }
    auto backend = CreateGlRenderBackend(*opened, error);
    if (backend == nullptr) {
        return nullptr;
    }
    std::unique_ptr<WindowHost> host(new WindowHost(
        scene, InputBindings::Load(DataFolder::Current() / InputBindings::kFileName)));
    host->m_Window = std::move(opened);
    host->m_Settings = settings;
    host->m_Input.SetWindow(host->m_Window.get());
    Renderer& renderer = Renderer::Of(scene);
    renderer.SetBackend(std::move(backend));
    renderer.SetShadows(settings.shadows);
    host->m_Input.SetScreenshotHandler(
        [&renderer] { renderer.RequestScreenshot(NextScreenshotPath()); });
    if (Input* input = scene.GetSystem<Input>(); input != nullptr) {
        input->SetSource(&host->m_Input);
    } else {
        scene.AddSystem<Input>(&host->m_Input);
    }
    return host;
}

WindowHost::~WindowHost() {
    // The OpenGL backend must go before its context does.
    if (Renderer* renderer = m_Scene.GetSystem<Renderer>(); renderer != nullptr) {
        renderer->SetBackend(nullptr);
    }
    if (Input* input = m_Scene.GetSystem<Input>(); input != nullptr) {
        input->SetSource(nullptr);
    }
}

void WindowHost::Apply(const RunSettings& settings, Application& application) {
    application.SetTargetFrameRate(settings.targetFrameRate);
    m_Window->SetVerticalSync(settings.verticalSync);
    Renderer::Of(m_Scene).SetShadows(settings.shadows);
    if (settings.antiAliasing != m_Settings.antiAliasing) {
        Log::Info("anti-aliasing changes when the game starts again");
    }
    m_Settings = settings;
}

std::uint64_t WindowHost::Run(Application& application, std::uint64_t maxFrames) {
    Apply(m_Settings, application);
    return application.RunRealTime(maxFrames);
}

std::optional<std::string> WindowHost::RenderScreenshot(Application& application,
                                                        std::uint64_t frames,
                                                        const std::filesystem::path& file) {
    const int rate = m_Settings.targetFrameRate > 0 ? m_Settings.targetFrameRate : 30;
    const float step = 1.0f / static_cast<float>(rate);
    if (frames > 1) {
        application.RunFrames(frames - 1, step);
    }
    Renderer& renderer = Renderer::Of(m_Scene);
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

std::filesystem::path WindowHost::NextScreenshotPath() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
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
