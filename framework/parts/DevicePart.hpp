#pragma once

#include <cstdint>

#include "framework/parts/StandIn.hpp"

namespace QuorvelFramework::Runtime {

// What the game asks of the device services: the safe area, analytics and vibration.
class DevicePart {
  public:
    virtual ~DevicePart() = default;
    // Measure the screen's top safe-area offset.
    virtual void JudgeDevice() = 0;
    virtual void StartAnalytics() = 0;
    // The vibration switch, which every vibration obeys.
    virtual void SetVibration(bool enabled) = 0;
    virtual void Vibrate(std::int64_t milliseconds) = 0;
};

class DeviceStandIn final : public DevicePart, public StandIn {
  public:
    DeviceStandIn() : StandIn("Device") {}
    void JudgeDevice() override { Tell("JudgeDevice"); }
    void StartAnalytics() override { Tell("StartAnalytics"); }
    void SetVibration(bool) override { Tell("SetVibration"); }
    void Vibrate(std::int64_t) override { Tell("Vibrate"); }
};

}  // namespace QuorvelFramework::Runtime
