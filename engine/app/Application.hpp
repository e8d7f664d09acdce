#pragma once

#include <cstdint>
#include <functional>

#include "engine/app/RunSettings.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine {

// Drives a scene frame by frame: a given number of frames at a fixed frame step (deterministic,
// for tests, autoplay and benchmarks) or in real time at a target frame rate until asked to
// quit. The host may also call Step() itself, one frame at a time.
//
// It also tells the scene when the app leaves the front and comes back
// (Scene::SetApplicationPaused): when the window loses its focus or is minimised, unless the
// app runs in the background (its run settings), and once more in Leave(), which the program
// calls before it ends. While away the scene's clocks stand still. SIGINT and SIGTERM, once
// CatchQuitSignals() ran, ask to quit like closing the window does.
class Application {
  public:
    explicit Application(Scene& scene);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application running now, if any.
    static Application* Current();

    // Frames per second that RunRealTime aims at; 0 or less means as fast as possible.
    void SetTargetFrameRate(int framesPerSecond) { m_TargetFrameRate = framesPerSecond; }
    int TargetFrameRate() const { return m_TargetFrameRate; }
    // The window's run settings; the listener (one at a time: the window host) hears every
    // change.
    void SetRunSettings(const RunSettings& settings);
    const RunSettings& GetRunSettings() const { return m_RunSettings; }
    void SetRunSettingsListener(std::function<void(const RunSettings&)> listener) {
        m_RunSettingsListener = std::move(listener);
    }

    // Run one frame that took the given seconds.
    void Step(float frameSeconds);
    // Run `count` frames of `frameSeconds` each, stopping early on Quit(); returns frames run.
    uint64_t RunFrames(uint64_t count, float frameSeconds);
    // Run in real time until Quit(), the input asks to quit, or maxFrames (0: no limit).
    uint64_t RunRealTime(uint64_t maxFrames = 0);

    void Quit() { m_QuitRequested = true; }
    bool QuitRequested() const { return m_QuitRequested; }

    // The program is about to end: the scene hears that the app leaves (so it can save).
    void Leave();

    // From now on SIGINT and SIGTERM ask every application to quit at its next frame.
    static void CatchQuitSignals();
    // The quit signal that arrived, or 0.
    static int QuitSignal();
    Scene& GetScene() { return m_Scene; }

  private:
    Scene& m_Scene;
    int m_TargetFrameRate = 30;
    RunSettings m_RunSettings;
    std::function<void(const RunSettings&)> m_RunSettingsListener;
    bool m_QuitRequested = false;
};

}  // namespace Engine
