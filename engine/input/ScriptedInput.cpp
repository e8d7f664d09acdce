/*
 * Builds each frame's held keys and pointer from the recorded spans, then hands the state to the
 * driver, which has the last word.
 */
#include "engine/input/ScriptedInput.hpp"

namespace Engine {

void ScriptedInput::Hold(Key key, uint64_t fromFrame, uint64_t untilFrame) {
    m_Spans.push_back({false, key, fromFrame, untilFrame});
}

void ScriptedInput::HoldPointer(uint64_t fromFrame, uint64_t untilFrame) {
    m_Spans.push_back({true, Key::Count, fromFrame, untilFrame});
}

void ScriptedInput::Poll(InputState& state, const Time& time) {
    uint64_t frame = time.FrameCount();
    if (!m_Spans.empty()) {
        // Rebuilt from nothing, so a key is released once no span covers it. Without spans the
        // earlier state stays for the driver to change.
        state.keys = {};
        state.pointer = false;
        for (const Span& span : m_Spans) {
            // A span from 10 until 12 holds in frames 10 and 11.
            if (frame >= span.from && frame < span.until) {
                if (span.pointer) {
                    state.pointer = true;
                } else {
                    state.keys[static_cast<std::size_t>(span.key)] = true;
                }
            }
        }
    }
    if (m_Driver) {
        m_Driver(state, time);
    }
}

}  // namespace Engine
