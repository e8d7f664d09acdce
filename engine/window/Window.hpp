#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/RenderSurface.hpp"

struct SDL_Window;

namespace Engine {

struct WindowOptions {
    std::string title = "Skarden";
    // Size in screen points (the drawable may have more pixels on high-DPI screens).
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // Not shown: for tests and screenshots.
    bool hidden = false;
    bool verticalSync = true;
    // Accept SDL's offscreen video driver (no display, GL through EGL): right for screenshots
    // and tests, wrong for a player who expects to see a window.
    bool allowOffscreen = false;
};

// An SDL2 window with an OpenGL 3.3 core context, resizable and high-DPI aware. Main thread
// only; at most one at a time.
class Window final : public RenderSurface {
  public:
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Open a window and make its context current; null with the reason in `error` (no display,
    // no OpenGL 3.3). The window's own buffers are not multisampled: the renderer
    // anti-aliases off screen, so the setting can change while the window is open.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    // Whether a real display can be opened here (not SDL's offscreen or dummy driver); when not,
    // `reason` says why.
    static bool DisplayAvailable(std::string* reason = nullptr);

    glm::ivec2 DrawableSize() const override;
    void SwapBuffers() override;
    // Size in screen points.
    glm::ivec2 Size() const;
    // Whether the window shows on a display (false with the offscreen driver).
    bool OnDisplay() const { return m_OnDisplay; }

    bool Fullscreen() const { return m_Fullscreen; }
    void SetFullscreen(bool fullscreen);
    void ToggleFullscreen() { SetFullscreen(!m_Fullscreen); }
    // Whether swaps wait for the display (false when the driver refused).
    bool VerticalSync() const { return m_VerticalSync; }
    void SetVerticalSync(bool enabled);
    // Whether the screen saver may start (and the display sleep) while the window is open.
    void SetScreenSaver(bool allowed);
    std::uint32_t SdlWindowId() const;

  private:
    Window() = default;

    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;
    bool m_Fullscreen = false;
    bool m_VerticalSync = false;
    bool m_OnDisplay = false;
};

}  // namespace Engine
