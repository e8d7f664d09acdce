#pragma once

#include <cstdint>

namespace QuorvelFramework::Runtime {

// A frame-rate meter: counts frames over real (unscaled) time and reports their rate once per
// update interval, so a paused game still reads its true frame rate.
class FpsCounter {
  public:
    // A non-positive interval logs "Update interval is invalid." and leaves the counter at 0.
    explicit FpsCounter(float updateInterval);

    float UpdateInterval() const { return m_UpdateInterval; }
    void UpdateInterval(float updateInterval);
    float CurrentFps() const { return m_CurrentFps; }

    void Update(float elapseSeconds, float realElapseSeconds);
    void Reset();

  private:
    float m_UpdateInterval = 0.0f;
    float m_CurrentFps = 0.0f;
    int32_t m_Frames = 0;
    float m_Accumulator = 0.0f;
    float m_TimeLeft = 0.0f;
};

}  // namespace QuorvelFramework::Runtime
