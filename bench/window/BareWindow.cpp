// The least a window can do: open an SDL window with an OpenGL context, clear it and show it,
// then report when that first frame was on screen; with a number, go on clearing and showing
// that many frames and report their rate. The baseline for the game's own figures.
//   bench_window_bare [FRAMES]

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/window/Window.hpp"

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    Engine::WindowOptions options;
    options.verticalSync = false;
    std::string error;
    auto window = Engine::Window::Open(options, error);
    if (window == nullptr) {
        std::fprintf(stderr, "bench_window_bare: %s\n", error.c_str());
        return 1;
    }
    auto frame = [&window] {
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window->SwapBuffers();
    };
    frame();
    const auto shown = std::chrono::steady_clock::now();
    std::printf("First frame on screen %.3f s after the start.\n",
                std::chrono::duration<double>(shown - start).count());
    for (long i = 0; i < frames; ++i) {
        frame();
    }
    if (frames > 0) {
        glFinish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
        std::printf("Frame rate: %.1f frames per second.\n", static_cast<double>(frames) / seconds);
    }
    return 0;
}
