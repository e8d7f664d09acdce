#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/input/Input.hpp"

namespace Engine {

// Input for headless runs and tests: presses and releases at given frames, plus an optional
// driver that decides each frame from what it sees (the autoplay player).
class ScriptedInput : public InputSource {
  public:
    // Hold a key (or the pointer, with Key::Count) from one frame to another (exclusive).
    void Hold(Key key, uint64_t fromFrame, uint64_t untilFrame);
    void HoldPointer(uint64_t fromFrame, uint64_t untilFrame);
    // Called at the start of every frame to change the held state as it likes.
    void SetDriver(std::function<void(InputState&, const Time&)> driver) {
        m_Driver = std::move(driver);
    }

    void Poll(InputState& state, const Time& time) override;

  private:
    struct Span {
        bool pointer;
        Key key;
        uint64_t from;
        uint64_t until;
    };
    std::vector<Span> m_Spans;
    std::function<void(InputState&, const Time&)> m_Driver;
};

}  // namespace Engine
