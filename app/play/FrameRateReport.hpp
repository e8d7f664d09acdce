#pragma once

#include <chrono>
#include <cstdint>

#include "engine/scene/Scene.hpp"

namespace Skarden {

// What `--fps` shows: once a second a log line with the frames per second of wall time and the
// slowest frame, the same figure as debug text in the window's top right corner, and once
// how long after the program's start the first frame was on screen.
class FrameRateReport : public Engine::SceneSystem {
  public:
    using Clock = std::chrono::steady_clock;

    explicit FrameRateReport(Clock::time_point programStart) : m_ProgramStart(programStart) {}
    Engine::SystemOrder Order() const override { return Engine::SystemOrder::Overlay; }

    // Frames per second over the last whole second (0 before the first one).
    float FramesPerSecond() const { return m_FramesPerSecond; }

    void BeginFrame(Engine::Scene& scene) override;
    void Animate(Engine::Scene& scene) override;

  private:
    Clock::time_point m_ProgramStart;
    Clock::time_point m_WindowStart{};
    Clock::time_point m_Previous{};
    std::uint64_t m_Frames = 0;
    std::uint64_t m_WindowFrames = 0;
    double m_Slowest = 0.0;
    float m_FramesPerSecond = 0.0f;
    char m_Text[64] = {};
};

}  // namespace Skarden
