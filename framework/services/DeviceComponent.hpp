#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/parts/DevicePart.hpp"

namespace QuorvelFramework::Runtime {

// The device services on a desktop:
// - the device id is a GUID kept in the data folder's file "DeviceId", made on first use; a
//   missing, unreadable or malformed file is replaced by a new id (with a warning);
// - a vibration rumbles the connected game controllers (the scene's input), or is a debug log
//   line where there is none; nothing at all while the vibration switch is off;
// - the top safe-area offset is 0 in a window, or what the launch asked for to try a notch;
// - analytics start logs the login event (AnalyticsLog), written to the data folder's
//   analytics file when the game leaves the front.
//   {"type": "DeviceComponent"}
class DeviceComponent : public QuorvelFrameworkComponent, public DevicePart {
  public:
    static constexpr std::string_view kIdFile = "DeviceId";

    // The top strip JudgeDevice measures, in pixels (the program's --safe-area); 0 by default.
    static void SetLaunchSafeArea(float pixels);

    std::string GetID() override;
    void JudgeDevice() override;
    float TopOffset() const override { return m_TopOffset; }
    void StartAnalytics() override;
    void SetVibration(bool enabled) override { m_VibratorEnable = enabled; }
    bool VibrationEnabled() const override { return m_VibratorEnable; }
    void Vibrate(std::int64_t milliseconds) override;

  protected:
    void OnApplicationPause(bool paused) override;

  private:
    bool m_VibratorEnable = true;
    float m_TopOffset = 0.0f;
};

}  // namespace QuorvelFramework::Runtime
