/*
 * Measures the frame rate from the times at which frames begin. BeginFrame collects frames in a
 * window of at least one second, then logs the figures, keeps the rate as text and starts the next
 * window; Animate draws that text on each frame in between.
 */
#include "app/play/FrameRateReport.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.hpp"
#include "engine/render/Renderer.hpp"

namespace Skarden {

void FrameRateReport::BeginFrame(Engine::Scene&) {
    const Clock::time_point now = Clock::now();
    // The second frame begins once the first one has been shown.
    if (m_Frames == 1) {
        char line[96];
        std::snprintf(line, sizeof line, "First frame on screen %.3f s after the start.",
                      std::chrono::duration<double>(now - m_ProgramStart).count());
        Engine::Log::Info(line);
    }
    // The first frame only sets the starting time, since a rate counts the gaps between frames.
    if (m_Frames == 0) {
        m_WindowStart = now;
    } else {
        m_Slowest = std::max(m_Slowest, std::chrono::duration<double>(now - m_Previous).count());
        ++m_WindowFrames;
    }
    m_Previous = now;
    ++m_Frames;
    const double seconds = std::chrono::duration<double>(now - m_WindowStart).count();
    // The window closes at the first frame past one second, so the true length is divided by: 61
    // frames in 1.02 s give 59.8.
    if (seconds < 1.0 || m_WindowFrames == 0) {
        return;
    }
    m_FramesPerSecond = static_cast<float>(static_cast<double>(m_WindowFrames) / seconds);
    std::snprintf(m_Text, sizeof m_Text, "%.1f fps", static_cast<double>(m_FramesPerSecond));
    char line[128];
    std::snprintf(line, sizeof line, "Frame rate: %.1f frames per second (slowest frame %.1f ms).",
                  static_cast<double>(m_FramesPerSecond), m_Slowest * 1000.0);
    Engine::Log::Info(line);
    m_WindowStart = now;
    m_WindowFrames = 0;
    m_Slowest = 0.0;
}

void FrameRateReport::Animate(Engine::Scene& scene) {
    auto* renderer = scene.GetSystem<Engine::Renderer>();
    // The text stays empty until the first window closes.
    if (renderer == nullptr || m_Text[0] == '\0') {
        return;
    }
    const float width = static_cast<float>(renderer->Backend().SurfaceSize().x);
    renderer->DrawDebugText(width - 120.0f, 16.0f, m_Text);
}

}  // namespace Skarden
