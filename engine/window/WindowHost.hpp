#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/Application.hpp"
#include "engine/app/RunSettings.hpp"
#include "engine/render/RenderFrame.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/window/SdlInput.hpp"
#include "engine/window/Window.hpp"

namespace Engine {

// What the program needs to play a scene in a window: opens the window with its OpenGL
// renderer, gives the scene the OpenGL backend and SDL's input (the tap key from
// "<data folder>/Input.json"), applies the run settings, and runs the loop. F12 writes a
// screenshot into the data folder. The picture's quality follows the run settings, except
// that a software rasteriser gets the cheap picture (no anti-aliasing, no sun shadows, light
// worked out per vertex) unless the full one is asked for.
// The scene must outlive the host; when the host goes, the scene keeps the null renderer and
// no input source, so it can go on headless.
//   std::string why;
//   auto host = WindowHost::Open(scene, {}, settings, why);
//   if (!host) { /* "why" names what is missing: run headless instead */ }
class WindowHost {
  public:
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Null with the reason in `error` (no display, no OpenGL 3.3, a shader that fails).
    static std::unique_ptr<WindowHost> Open(Scene& scene, const WindowOptions& window,
                                            const RunSettings& settings, std::string& error);
    // Whether a window can be shown here; `reason` says why not.
    static bool DisplayAvailable(std::string* reason = nullptr) {
        return Window::DisplayAvailable(reason);
    }

    Window& GetWindow() { return *m_Window; }
    SdlInput& GetInput() { return m_Input; }
    // Which picture quality to draw: from the run settings and the renderer found, or the
    // settings as they are (full), or the cheap picture whatever the settings say.
    enum class QualityChoice { Auto, Full, Cheap };
    void SetQualityChoice(QualityChoice choice);
    // The picture quality for these run settings on a renderer of this kind.
    static RenderQuality QualityFor(const RunSettings& settings, bool softwareRasteriser,
                                    QualityChoice choice = QualityChoice::Auto);

    // Apply run settings to the window, the input and the renderer.
    void Apply(const RunSettings& settings);
    // Apply the application's run settings now and whenever they change, until the host or
    // the application goes.
    void Follow(Application& application);

    // Play in real time until the window closes or the application quits (maxFrames 0: no
    // limit), following the application's run settings; returns the frames run.
    std::uint64_t Run(Application& application, std::uint64_t maxFrames = 0);
    // Run `frames` frames at a fixed step of 1 / target frame rate (so the picture is the same
    // every time) and write the last one as a PNG; an error text naming the file, or nothing.
    std::optional<std::string> RenderScreenshot(Application& application, std::uint64_t frames,
                                                const std::filesystem::path& file);
    // Where F12 writes: "<data folder>/Screenshots/skarden-<UTC date and time>.png".
    static std::filesystem::path NextScreenshotPath();

  private:
    WindowHost(Scene& scene, const InputBindings& bindings);

    Scene& m_Scene;
    std::unique_ptr<Window> m_Window;
    SdlInput m_Input;
    RunSettings m_Settings;
    QualityChoice m_QualityChoice = QualityChoice::Auto;
    Application* m_Followed = nullptr;
};

}  // namespace Engine
