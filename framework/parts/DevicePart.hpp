#pragma once

#include <cstdint>
#include <string>

namespace QuorvelFramework::Runtime {

// What the game asks of the device services (DeviceComponent): the device's id, the safe area,
// analytics and vibration.
class DevicePart {
  public:
    virtual ~DevicePart() = default;
    // An id that stays the same for this device across launches; names a new player record.
    virtual std::string GetID() = 0;
    // Measure the screen's top safe-area offset, then read it (pixels to keep free at the top).
    virtual void JudgeDevice() = 0;
    virtual float TopOffset() const = 0;
    virtual void StartAnalytics() = 0;
    // The vibration switch, which every vibration obeys.
    virtual void SetVibration(bool enabled) = 0;
    virtual bool VibrationEnabled() const = 0;
    virtual void Vibrate(std::int64_t milliseconds) = 0;
};

}  // namespace QuorvelFramework::Runtime
