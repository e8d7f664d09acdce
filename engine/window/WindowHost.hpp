#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/Application.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/window/SdlInput.hpp"
#include "engine/window/Window.hpp"

namespace Engine {

// The run settings the settings store keeps, as the window applies them.
struct RunSettings {
    int targetFrameRate = 30;
    bool verticalSync = true;
    // Samples per pixel (0: off); takes effect when the window opens.
    int antiAliasing = 0;
    bool shadows = true;
};

// What the program needs to play a scene in a window: opens the window with its OpenGL
// renderer, gives the scene the OpenGL backend and SDL's input (the tap key from
// "<data folder>/Input.json"), and runs the loop. F12 writes a screenshot into the data folder.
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
    // Apply changed run settings (frame rate, vertical sync, shadows) to the window, the
    // renderer and the application; anti-aliasing waits for the next window.
    void Apply(const RunSettings& settings, Application& application);

    // Play in real time until the window closes or the application quits (maxFrames 0: no
    // limit); returns the frames run.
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
};

}  // namespace Engine
