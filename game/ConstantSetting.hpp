#pragma once

#include <string_view>

namespace Skarden::Constant::Setting {

// Keys of the persisted settings ("Setting." and the name). Only the first three are read or
// written by the game; the others are reserved names.
inline constexpr std::string_view MusicVolume = "Setting.MusicVolume";
inline constexpr std::string_view SoundVolume = "Setting.SoundVolume";
inline constexpr std::string_view Vibration = "Setting.Vibration";
inline constexpr std::string_view Language = "Setting.Language";
inline constexpr std::string_view QualityLevel = "Setting.QualityLevel";
inline constexpr std::string_view MusicMuted = "Setting.MusicMuted";
inline constexpr std::string_view SoundMuted = "Setting.SoundMuted";
inline constexpr std::string_view UISoundMuted = "Setting.UISoundMuted";
inline constexpr std::string_view UISoundVolume = "Setting.UISoundVolume";

// What a first launch, with nothing stored, uses.
inline constexpr float DefaultMusicVolume = 0.1f;
inline constexpr float DefaultSoundVolume = 1.0f;
inline constexpr bool DefaultVibration = true;

}  // namespace Skarden::Constant::Setting
