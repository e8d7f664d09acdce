#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/scene/Scene.hpp"

namespace Testing {

// Run the scene's frames (at 30 per second of game time) until the condition holds; false
// when it still does not after 10 s of real time, which only guards against a hang.
inline bool RunFramesUntil(Engine::Scene& scene, const std::function<bool()>& condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
        scene.Frame(1.0f / 30.0f);
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Run a few more frames, for checks that something did not happen again.
inline void RunFrames(Engine::Scene& scene, int count) {
    for (int i = 0; i < count; ++i) {
        scene.Frame(1.0f / 30.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace Testing
