#pragma once

#include <cstdint>
#include <string_view>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Toggle.hpp"

namespace Skarden {

// The lobby's settings panel: the vibration switch, the music and sound volumes, the interface
// language and the run settings (60 frames a second, vertical sync, anti-aliasing, shadows,
// running in the background) and the best round's ghost beside the car. Every change applies at
// once and is stored in the settings store, which the hub reads back at the next launch. Opening
// the panel shows the values in force. Its buttons: "Window/Language" (the next supported
// language), "Window/Confirm" (store all and close), "Window/Exit" (save and leave the game) and
// "Window/Close".
//   {"type": "Setting", "Vibrate": {"ref": "Window/Vibrate"}, "Music": {"ref": "Window/Music"},
//    "Sound": {"ref": "Window/Sound"}, "HighFrameRate": {"ref": "Window/HighFrameRate"},
//    "VerticalSync": {"ref": "Window/VerticalSync"}, "AntiAliasing": {"ref": ...},
//    "Shadows": {"ref": ...}, "RunInBackground": {"ref": ...}, "Ghost": {"ref": ...}}
class Setting : public Engine::Component {
  public:
    // What the run-setting switches choose between.
    static constexpr std::int32_t kHighFrameRate = 60;
    static constexpr std::int32_t kLowFrameRate = 30;
    static constexpr std::int32_t kAntiAliasingSamples = 4;
    static constexpr std::int64_t kVibrationSampleMilliseconds = 100;

    static const Engine::FieldList<Setting>& Fields();

    Engine::Ref<Engine::Ui::Toggle> Vibrate;
    Engine::Ref<Engine::Ui::Slider> Music;
    Engine::Ref<Engine::Ui::Slider> Sound;
    Engine::Ref<Engine::Ui::Toggle> HighFrameRate;
    Engine::Ref<Engine::Ui::Toggle> VerticalSync;
    Engine::Ref<Engine::Ui::Toggle> AntiAliasing;
    Engine::Ref<Engine::Ui::Toggle> Shadows;
    Engine::Ref<Engine::Ui::Toggle> RunInBackground;
    Engine::Ref<Engine::Ui::Toggle> Ghost;

    // Show the values in force: the switch and the volumes as if the player had set them (a
    // control whose value changes runs its change, which stores the same value again; turning
    // vibration on this way gives its sample), the run settings without storing anything.
    void Refresh();
    void OnVibrateEnableChanged(bool isOn);
    void OnMusicVolumeChanged(float value);
    void OnSoundVolumeChanged(float value);
    void OnHighFrameRateChanged(bool isOn);
    void OnVerticalSyncChanged(bool isOn);
    void OnAntiAliasingChanged(bool isOn);
    void OnShadowsChanged(bool isOn);
    void OnRunInBackgroundChanged(bool isOn);
    // Takes effect at the next round's start, where the ghost reads it.
    void OnGhostChanged(bool isOn);
    // Switch to the next supported language, relabel the interface and remember the choice for
    // the next launch; false when there is no other language.
    static bool NextLanguage();
    // Store the vibration switch and both volumes as the controls show them.
    void OnSettingChanged();
    // Save the player record, then quit (or hand over to the store channel's exit).
    void ExitGame();
    // Deactivate the panel and its parent (the lobby's backdrop).
    void Close();

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;

  private:
    // The first showing waits for the first-run step, after the hub has filled its slots.
    bool m_Started = false;
};

}  // namespace Skarden
