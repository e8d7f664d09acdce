#pragma once

#include <vector>

#include "engine/scene/Component.hpp"
#include "framework/parts/CameraShakePart.hpp"

namespace Testing {

// Stands where the camera shake will, and keeps the shakes asked of it; the hub puts it in
// its slot as it will put the real one.
class ShakeRecorder final : public Engine::Component,
                            public QuorvelFramework::Runtime::CameraShakePart {
  public:
    void Shake(int) override {}
    void ShakeOnImpact(float) override {}
    void ShakeWith(const QuorvelFramework::Runtime::CameraShakeRequest& request) override {
        shakes.push_back(request);
    }
    void SetEnabled(bool) override {}

    std::vector<QuorvelFramework::Runtime::CameraShakeRequest> shakes;
};

}  // namespace Testing
