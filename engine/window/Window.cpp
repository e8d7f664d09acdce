/*
 * Opens an SDL window with its OpenGL context and wraps the calls that measure, swap and switch
 * it. Open starts SDL's video support, turns down a driver without a display unless the options
 * accept one, creates the window and context, and gives both to a Window whose destructor releases
 * them. SDL counts the starts of its video support, so each successful start here is paired with a
 * quit, except the one HoldVideoForProcess keeps.
 */
#include "engine/window/Window.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.hpp"
#include "engine/core/StartTimeline.hpp"
#include "engine/render/gl/GlRenderBackend.hpp"

namespace Engine {

namespace {

// SDL's drivers that open no visible window.
bool IsHeadlessDriver(const char* driver) {
    // No driver at all counts as headless; testing for null first also keeps strcmp from reading a
    // null pointer.
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
           std::strcmp(driver, "dummy") == 0;
}

// Returns null if either the window or its context fails, with nothing left for the caller to
// release. The GL attributes have to be set before SDL_CreateWindow, which picks the pixel format
// from them.
SDL_Window* CreateGlWindow(const WindowOptions& options, SDL_GLContext& context) {
    // The attributes are global to SDL, so values set for an earlier window would otherwise carry
    // over.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlContextVersion.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlContextVersion.minor);
    if (kGlContextVersion.es) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.fullscreen) {
        // The desktop kind of full screen keeps the display's own resolution instead of switching
        // its mode.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // A width or height of 0 or less becomes 1.
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(options.width, 1), std::max(options.height, 1), flags);
    if (window == nullptr) {
        return nullptr;
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        SDL_DestroyWindow(window);
        return nullptr;
    }
    return window;
}

// Keep SDL's video support and the OpenGL driver loaded for the rest of the process once a
// window has opened: loading the driver again for every window is slow, and Mesa's drivers
// leave memory behind when unloaded that no leak checker can then attribute.
void HoldVideoForProcess() {
    // The initialiser of a local static runs once, so later calls do nothing, even if the first
    // one failed. The start of video in it has no matching quit: that extra count is what keeps
    // SDL's video alive.
    static const bool held = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return false;
        }
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            Log::Warning(std::string("cannot keep the OpenGL driver loaded: ") + SDL_GetError());
        }
        return true;
    }();
    (void)held;
}

}  // namespace

// Takes one count on SDL's video for the check and gives it back at the end. With a display the
// count goes 1, then 2 in HoldVideoForProcess, then back to 1, so the connection stays up for
// Open; without one it returns to where it was.
bool Window::DisplayAvailable(std::string* reason) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (reason != nullptr) {
            *reason = std::string("no display: ") + SDL_GetError();
        }
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool available = !IsHeadlessDriver(driver) && SDL_GetNumVideoDisplays() > 0;
    if (!available && reason != nullptr) {
        *reason = std::string("no display (SDL's video driver is '") +
                  (driver != nullptr ? driver : "none") + "'; is DISPLAY set?)";
    }
    // A window usually follows the check: connecting to the display again would cost as much
    // as this check did.
    if (available) {
        HoldVideoForProcess();
        StartTimeline::Mark("display found, OpenGL driver loaded");
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return available;
}

// Until m_Window is set, the Window's destructor does not quit SDL's video, so each failing path
// after the start has to do it here. Once m_Window is set, the destructor owns that count.
std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: no display (") + SDL_GetError() + ")";
        return nullptr;
    }
    std::unique_ptr<Window> window(new Window());
    const char* driver = SDL_GetCurrentVideoDriver();
    window->m_OnDisplay = !IsHeadlessDriver(driver);
    if (!window->m_OnDisplay && !options.allowOffscreen) {
        error = std::string("cannot open a window: no display (SDL's video driver is '") +
                (driver != nullptr ? driver : "none") + "')";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Comes after the driver check, so a driver that was turned down is not kept loaded.
    HoldVideoForProcess();
    SDL_GLContext context = nullptr;
    window->m_Window = CreateGlWindow(options, context);
    if (window->m_Window == nullptr) {
        error = std::string("cannot open an OpenGL 3.3 core window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    window->m_Context = context;
    window->m_Fullscreen = options.fullscreen;
    // The swap interval belongs to the current context, so this has to follow the context's
    // creation, which also makes it current.
    window->SetVerticalSync(options.verticalSync);
    StartTimeline::Mark("window open");
    return window;
}

// The context goes before the window it was made for. Both are null when Open gave up early, and
// video is then left alone because Open has already quit it.
Window::~Window() {
    if (m_Context != nullptr) {
        SDL_GL_DeleteContext(m_Context);
    }
    if (m_Window != nullptr) {
        SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Size in pixels, which can exceed Size(): a window of 1280 by 720 points on a display with two
// pixels a point gives 2560 by 1440.
glm::ivec2 Window::DrawableSize() const {
    glm::ivec2 size{0};
    SDL_GL_GetDrawableSize(m_Window, &size.x, &size.y);
    return size;
}

glm::ivec2 Window::Size() const {
    glm::ivec2 size{0};
    SDL_GetWindowSize(m_Window, &size.x, &size.y);
    return size;
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(m_Window);
}

// On failure m_Fullscreen keeps its old value, so the next ToggleFullscreen tries the same switch
// again.
void Window::SetFullscreen(bool fullscreen) {
    if (SDL_SetWindowFullscreen(m_Window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("cannot switch full screen: ") + SDL_GetError());
        return;
    }
    m_Fullscreen = fullscreen;
}

// Records true only if waiting was asked for and the driver accepted it; switching it off records
// false whatever the driver answers.
void Window::SetVerticalSync(bool enabled) {
    // Some drivers (Xvfb's) refuse; the frame rate cap still paces the loop then.
    m_VerticalSync = SDL_GL_SetSwapInterval(enabled ? 1 : 0) == 0 && enabled;
}

void Window::SetScreenSaver(bool allowed) {
    allowed ? SDL_EnableScreenSaver() : SDL_DisableScreenSaver();
}

std::uint32_t Window::SdlWindowId() const {
    return SDL_GetWindowID(m_Window);
}

}  // namespace Engine
