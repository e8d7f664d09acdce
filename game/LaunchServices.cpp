/*
 * Answers each launch request with one information line in the log. No call keeps state or depends
 * on another, so their order shows only in the log.
 */
#include "game/LaunchServices.hpp"

#include "framework/core/Log.hpp"

namespace Skarden {

using QuorvelFramework::Log;

void LaunchServices::SetUpLanguage() {
    Log::Info("Launch: the interface language and its dictionaries were asked for.");
}

void LaunchServices::JudgeDevice() {
    Log::Info("Launch: the device's safe area was asked to be measured.");
}

// The log gets the length of the application id and not its text: an id of "abc123" appears as 6
// characters. An empty id is accepted and appears as 0.
void LaunchServices::StartChannel(MarketPlatform channel, std::string_view appId) {
    Log::Info(
        "Launch: the store channel service was asked to start for {0} (application id "
        "of {1} characters).",
        channel, appId.size());
}

void LaunchServices::StartAnalytics() {
    Log::Info("Launch: analytics was asked to start.");
}

void LaunchServices::ApplyVolumes(float musicVolume, float soundVolume) {
    Log::Info("Launch: audio was asked for music volume {0} and sound volume {1}.", musicVolume,
              soundVolume);
}

void LaunchServices::SetVibration(bool enabled) {
    Log::Info("Launch: vibration was asked to be {0}.", enabled ? "on" : "off");
}

}  // namespace Skarden
