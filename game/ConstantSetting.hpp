#pragma once

#include <string_view>

namespace Skarden::Constant::Setting {

// Keys of the persisted settings ("Setting." and the name). The settings panel writes the
// volumes, the vibration switch, the language and the run settings, and the hub reads them back
// at launch; the muted switches, the interface sound volume and the quality level are reserved
// names.
inline constexpr std::string_view MusicVolume = "Setting.MusicVolume";
inline constexpr std::string_view SoundVolume = "Setting.SoundVolume";
inline constexpr std::string_view Vibration = "Setting.Vibration";
inline constexpr std::string_view Language = "Setting.Language";
inline constexpr std::string_view QualityLevel = "Setting.QualityLevel";
inline constexpr std::string_view MusicMuted = "Setting.MusicMuted";
inline constexpr std::string_view SoundMuted = "Setting.SoundMuted";
inline constexpr std::string_view UISoundMuted = "Setting.UISoundMuted";
inline constexpr std::string_view UISoundVolume = "Setting.UISoundVolume";
// The run settings the settings panel offers; absent, the scene's own values stay.
inline constexpr std::string_view FrameRate = "Setting.FrameRate";
inline constexpr std::string_view SyncCount = "Setting.SyncCount";
inline constexpr std::string_view AntiAliasing = "Setting.AntiAliasing";
inline constexpr std::string_view ShadowQuality = "Setting.ShadowQuality";
inline constexpr std::string_view RunInBackground = "Setting.RunInBackground";
// Whether the best round's ghost drives beside the car.
inline constexpr std::string_view Ghost = "Setting.Ghost";

// What a first launch, with nothing stored, uses.
inline constexpr float DefaultMusicVolume = 0.1f;
inline constexpr float DefaultSoundVolume = 1.0f;
inline constexpr bool DefaultVibration = true;
inline constexpr bool DefaultGhost = true;

}  // namespace Skarden::Constant::Setting
