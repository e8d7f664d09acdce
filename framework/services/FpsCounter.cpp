/*
 * Averages the frame rate over windows of real time: Update adds up frames and seconds, and
 * publishes their quotient when the window's time runs out.
 */
#include "framework/services/FpsCounter.hpp"

#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

FpsCounter::FpsCounter(float updateInterval) {
    UpdateInterval(updateInterval);
}

void FpsCounter::UpdateInterval(float updateInterval) {
    // Written as a negation so that NaN is refused too; the previous interval then stays in force.
    if (!(updateInterval > 0.0f)) {
        Log::Error("Update interval is invalid.");
        return;
    }
    m_UpdateInterval = updateInterval;
    Reset();
}

void FpsCounter::Update(float /*elapseSeconds*/, float realElapseSeconds) {
    // A counter without a valid interval never measures.
    if (!(m_UpdateInterval > 0.0f)) {
        return;
    }
    ++m_Frames;
    m_Accumulator += realElapseSeconds;
    m_TimeLeft -= realElapseSeconds;
    if (m_TimeLeft <= 0.0f) {
        // With an interval of 0.5, 30 frames over 0.5 s give 60.
        m_CurrentFps = m_Accumulator > 0.0f ? static_cast<float>(m_Frames) / m_Accumulator : 0.0f;
        m_Frames = 0;
        m_Accumulator = 0.0f;
        // Adding keeps the overshoot, so late frames shorten the next window.
        m_TimeLeft += m_UpdateInterval;
    }
}

void FpsCounter::Reset() {
    m_CurrentFps = 0.0f;
    m_Frames = 0;
    m_Accumulator = 0.0f;
    // With no time left, the first Update after a reset publishes at once: a frame of 0.02 s reads
    // 50.
    m_TimeLeft = 0.0f;
}

}  // namespace QuorvelFramework::Runtime
