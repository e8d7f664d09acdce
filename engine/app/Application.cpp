/*
 * Runs a scene's frame loop, either with a fixed step or paced by the steady clock. Both loops go
 * through Step, which finishes asset requests, runs the scene's frame and then looks at quit
 * requests and focus. A pause found at the end of one frame therefore stops time from the next
 * frame on, and a quit takes effect between frames.
 */
#include "engine/app/Application.hpp"

#include <chrono>
#include <csignal>
#include <thread>

#include "engine/assets/Assets.hpp"
#include "engine/input/Input.hpp"

namespace Engine {

namespace {
Application* s_Current = nullptr;
// A handler may portably write little more than this type, so it only stores the signal and Step
// looks at it later.
volatile std::sig_atomic_t s_QuitSignal = 0;

extern "C" void OnQuitSignal(int signal) {
    s_QuitSignal = signal;
}
}  // namespace

void Application::CatchQuitSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int Application::QuitSignal() {
    return static_cast<int>(s_QuitSignal);
}

void Application::Leave() {
    m_Scene.SetApplicationPaused(true);
}

Application::Application(Scene& scene) : m_Scene(scene) {
    s_Current = this;
}

Application::~Application() {
    // The newest application is the current one; destroying an older one must not clear it.
    if (s_Current == this) {
        s_Current = nullptr;
    }
}

Application* Application::Current() {
    return s_Current;
}

void Application::SetRunSettings(const RunSettings& settings) {
    if (settings == m_RunSettings) {
        return;
    }
    // Stored before the call, so a listener that asks GetRunSettings gets the new values.
    m_RunSettings = settings;
    if (m_RunSettingsListener) {
        m_RunSettingsListener(m_RunSettings);
    }
}

void Application::Step(float frameSeconds) {
    // Comes before the scene's frame, so text requested in the last frame is there for this one.
    Assets::PollRequests();
    // Away from the front the game stands still; the frame still reads the window's events.
    m_Scene.Frame(m_Scene.ApplicationPaused() ? 0.0f : frameSeconds);
    // The signal is never reset, so every application that steps afterwards quits too.
    if (Input::QuitRequested() || s_QuitSignal != 0) {
        m_QuitRequested = true;
    }
    m_Scene.SetApplicationPaused(!Input::InFront() && !m_RunSettings.runInBackground);
}

uint64_t Application::RunFrames(uint64_t count, float frameSeconds) {
    uint64_t frames = 0;
    while (frames < count && !m_QuitRequested) {
        Step(frameSeconds);
        ++frames;
    }
    return frames;
}

uint64_t Application::RunRealTime(uint64_t maxFrames) {
    using Clock = std::chrono::steady_clock;
    uint64_t frames = 0;
    Clock::time_point previous = Clock::now();
    Clock::time_point deadline = previous;
    while (!m_QuitRequested && (maxFrames == 0 || frames < maxFrames)) {
        Clock::time_point now = Clock::now();
        float seconds = std::chrono::duration<float>(now - previous).count();
        previous = now;
        // No earlier frame has been measured yet, so the first one takes no time.
        Step(frames == 0 ? 0.0f : seconds);
        ++frames;
        if (m_TargetFrameRate > 0) {
            // Counts on from the last deadline, not from now, so oversleeping does not add up:
            // waking 1 ms late makes the next wait 1 ms shorter.
            deadline += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / m_TargetFrameRate));
            // After a long stall, start afresh rather than rush to catch up.
            if (deadline < Clock::now()) {
                deadline = Clock::now();
            }
            std::this_thread::sleep_until(deadline);
        }
    }
    return frames;
}

}  // namespace Engine
