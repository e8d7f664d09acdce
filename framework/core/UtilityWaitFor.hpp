#pragma once

#include "engine/scene/Task.hpp"

namespace QuorvelFramework::Runtime::Utility {

// Shared waits, so that tasks pausing every frame or every second allocate nothing for it:
// `co_await Utility::WaitFor::Second_1;`. Scaled seconds stop while the game speed is 0; the
// real-time wait does not.
struct WaitFor {
    static constexpr Engine::WaitEndOfFrame EndOfFrame{};
    static constexpr Engine::WaitSeconds Second_2{2.0f};
    static constexpr Engine::WaitSeconds Second_1{1.0f};
    static constexpr Engine::WaitSeconds Second_1_5{1.5f};
    static constexpr Engine::WaitSeconds Second_0_8{0.8f};
    static constexpr Engine::WaitSeconds Second_0_5{0.5f};
    static constexpr Engine::WaitSeconds Second_0_4{0.4f};
    static constexpr Engine::WaitSeconds Second_0_2{0.2f};
    static constexpr Engine::WaitSeconds Second_0_1_5{0.15f};
    static constexpr Engine::WaitSeconds Second_0_1{0.1f};
    static constexpr Engine::WaitSeconds Second_10{10.0f};
    static constexpr Engine::WaitSeconds Second_60{60.0f};
    static constexpr Engine::WaitRealSeconds RealtimeSecond_0_0_3{0.03f};
};

}  // namespace QuorvelFramework::Runtime::Utility
