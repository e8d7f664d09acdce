#pragma once

#include <string_view>

#include "game/MarketPlatform.hpp"

namespace Skarden {

// The services the hub's start sequence asks for that other parts of the game provide: the
// interface language, the device measurements, the store channel, analytics, the audio
// volumes and the vibration switch. Each call says in the log that it was asked; as each
// service is built, its call here hands over to it.
class LaunchServices {
  public:
    // Choose the interface language and load its dictionaries.
    static void SetUpLanguage();
    // Measure the screen's top safe-area offset.
    static void JudgeDevice();
    // Start the store channel's service with the channel's application id (never logged).
    static void StartChannel(MarketPlatform channel, std::string_view appId);
    static void StartAnalytics();
    // Music volume, and the volume shared by sounds and interface sounds.
    static void ApplyVolumes(float musicVolume, float soundVolume);
    static void SetVibration(bool enabled);
};

}  // namespace Skarden
