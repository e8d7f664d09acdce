#pragma once

#include <cstdint>

namespace Engine {

// The clocks of one running scene. Scaled time follows the time scale (0 stops it, and with it
// fixed steps and everything that runs on them); unscaled time follows the frame steps given to
// the loop, which are real seconds in a real-time run and fixed values in a deterministic one.
class Time {
  public:
    static constexpr float kFixedDeltaTime = 0.02f;
    // A frame longer than this is treated as this long for scaled time, so a stall is not
    // followed by a burst of catch-up physics steps.
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

    // Inside a fixed step this is the fixed step itself: fixed steps already come less often
    // when the time scale is low.
    float DeltaTime() const { return m_InFixedStep ? kFixedDeltaTime : m_DeltaTime; }
    float UnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    // Scaled seconds since the scene started.
    float TimeSinceStart() const { return static_cast<float>(m_Time); }
    double TimeSinceStartPrecise() const { return m_Time; }
    float UnscaledTimeSinceStart() const { return static_cast<float>(m_UnscaledTime); }
    double UnscaledTimeSinceStartPrecise() const { return m_UnscaledTime; }
    float FixedDeltaTime() const { return kFixedDeltaTime; }
    float TimeScale() const { return m_TimeScale; }
    void SetTimeScale(float scale) { m_TimeScale = scale < 0.0f ? 0.0f : scale; }
    // Frames begun so far; the first frame is frame 1.
    uint64_t FrameCount() const { return m_FrameCount; }
    bool InFixedStep() const { return m_InFixedStep; }
    // Fixed steps run so far: the physics world stands at this many steps of scaled time, which
    // a frame's scaled time runs ahead of by up to a step.
    uint64_t FixedStepCount() const { return m_FixedStepCount; }
    // The next frame's fixed steps start counting from that frame, not from whatever part of a
    // step earlier frames left over: something that must play out alike however long the
    // scene has run (a replayed round) restarts the phase where it begins.
    void RestartFixedStepPhase() { m_FixedAccumulator = 0.0; }

  private:
    friend class Scene;

    float m_DeltaTime = 0.0f;
    float m_UnscaledDeltaTime = 0.0f;
    double m_Time = 0.0;
    double m_UnscaledTime = 0.0;
    double m_FixedAccumulator = 0.0;
    float m_TimeScale = 1.0f;
    uint64_t m_FrameCount = 0;
    uint64_t m_FixedStepCount = 0;
    bool m_InFixedStep = false;
};

}  // namespace Engine
