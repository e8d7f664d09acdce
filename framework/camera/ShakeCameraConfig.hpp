#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/assets/FieldCodec.hpp"

namespace QuorvelFramework::Runtime {

// One kind of camera shake: how many cycles, how far and how much it turns, how fast it
// oscillates (radians per second) and what share of its strength each cycle loses.
struct ShakeCameraConfig {
    std::int32_t numberOfShakes = 2;
    glm::vec3 shakeAmount{0.0f};
    // Degrees per axis.
    glm::vec3 rotationAmount{0.0f};
    std::int32_t speed = 100;
    // Clamped to [0, 1] when used.
    double decay = 0.2;
    bool multiplyByTimeScale = true;

    static const Engine::FieldList<ShakeCameraConfig>& Fields();
};

// The data asset "Database/CameraShakeDatabase": entry 0 shakes while the car is pushed,
// entry 1 while it flies burning fuel.
struct CameraShakeDatabase {
    std::vector<ShakeCameraConfig> Configs;

    static const Engine::FieldList<CameraShakeDatabase>& Fields();
};

}  // namespace QuorvelFramework::Runtime
