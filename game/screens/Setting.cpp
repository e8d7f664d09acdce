/*
 * Connects the settings panel's controls to the running game and the settings store. OnCreate
 * attaches the listeners; Refresh, run by OnStart the first time and by OnEnable afterwards, puts
 * the values in force into the controls. A player's change reaches its handler, which applies the
 * value and saves it, except for the ghost switch, which is only stored. Vibration and the volumes
 * are shown with notification, so their handlers can also run when the panel opens.
 */
#include "game/screens/Setting.hpp"

#include <algorithm>
#include <functional>
#include <type_traits>

#include "engine/app/Application.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "framework/core/Game.hpp"
#include "framework/core/Log.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "framework/services/SettingComponent.hpp"
#include "framework/services/SoundModuleType.hpp"
#include "game/ConstantSetting.hpp"
#include "game/Game.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/screens/LobbyComponent.hpp"

namespace Skarden {

using QuorvelFramework::Log;
using QuorvelFramework::Runtime::LocalizationComponent;
using QuorvelFramework::Runtime::SettingComponent;
using QuorvelFramework::Runtime::SoundModuleType;
namespace Keys = Constant::Setting;

namespace {

// Every writer of a setting saves the store right after.
void StoreBool(std::string_view key, bool value) {
    Game::Setting()->SetBool(key, value);
    Game::Setting()->Save();
}

void StoreInt(std::string_view key, std::int32_t value) {
    Game::Setting()->SetInt(key, value);
    Game::Setting()->Save();
}

void StoreFloat(std::string_view key, float value) {
    Game::Setting()->SetFloat(key, value);
    Game::Setting()->Save();
}

// Set a control as if the player had: a change runs its listeners.
template <class Control, class Value>
void Show(const Engine::Ref<Control>& control, Value value) {
    if (Control* widget = control.Get()) {
        // The setters differ in name, and the branch not taken is discarded at compile time, so
        // one helper serves both switches and sliders.
        if constexpr (std::is_same_v<Control, Engine::Ui::Toggle>) {
            widget->SetIsOn(value);
        } else {
            widget->SetValue(value);
        }
    }
}

// Set a switch quietly, storing nothing.
void ShowQuietly(const Engine::Ref<Engine::Ui::Toggle>& toggle, bool on) {
    if (Engine::Ui::Toggle* widget = toggle.Get()) {
        widget->SetIsOnWithoutNotify(on);
    }
}

}  // namespace

// Each name is a key in the panel's content. A control left out there keeps an empty reference,
// which wiring, showing and confirming all skip.
const Engine::FieldList<Setting>& Setting::Fields() {
    static const auto fields = Engine::FieldList<Setting>()
                                   .Field("Vibrate", &Setting::Vibrate)
                                   .Field("Music", &Setting::Music)
                                   .Field("Sound", &Setting::Sound)
                                   .Field("HighFrameRate", &Setting::HighFrameRate)
                                   .Field("VerticalSync", &Setting::VerticalSync)
                                   .Field("AntiAliasing", &Setting::AntiAliasing)
                                   .Field("Shadows", &Setting::Shadows)
                                   .Field("RunInBackground", &Setting::RunInBackground)
                                   .Field("Ghost", &Setting::Ghost);
    return fields;
}

// Listeners are attached at creation and not on each enabling; otherwise reopening the panel would
// make one change run its handler twice.
void Setting::OnCreate() {
    const Engine::Ref<Setting> self(this);
    auto onToggle = [&](const Engine::Ref<Engine::Ui::Toggle>& toggle,
                        void (Setting::*change)(bool)) {
        if (Engine::Ui::Toggle* widget = toggle.Get()) {
            // The listener outlives OnCreate, so it copies self and the member pointer instead of
            // capturing the helper's references. Once the panel is gone, Get gives null and the
            // change does nothing.
            widget->OnValueChanged().AddListener([self, change](bool isOn) {
                if (Setting* setting = self.Get()) {
                    (setting->*change)(isOn);
                }
            });
        }
    };
    onToggle(Vibrate, &Setting::OnVibrateEnableChanged);
    onToggle(HighFrameRate, &Setting::OnHighFrameRateChanged);
    onToggle(VerticalSync, &Setting::OnVerticalSyncChanged);
    onToggle(AntiAliasing, &Setting::OnAntiAliasingChanged);
    onToggle(Shadows, &Setting::OnShadowsChanged);
    onToggle(RunInBackground, &Setting::OnRunInBackgroundChanged);
    onToggle(Ghost, &Setting::OnGhostChanged);
    auto onSlide = [&](const Engine::Ref<Engine::Ui::Slider>& slider,
                       void (Setting::*change)(float)) {
        if (Engine::Ui::Slider* widget = slider.Get()) {
            widget->OnValueChanged().AddListener([self, change](float value) {
                if (Setting* setting = self.Get()) {
                    (setting->*change)(value);
                }
            });
        }
    };
    onSlide(Music, &Setting::OnMusicVolumeChanged);
    onSlide(Sound, &Setting::OnSoundVolumeChanged);
    // Buttons are found by path below the panel. A missing one is logged and skipped, and the
    // others still get their actions.
    auto onClick = [&](std::string_view path, std::function<void()> action) {
        Engine::SceneObject* child = Owner().Find(path);
        auto* button = child != nullptr ? child->GetComponent<Engine::Ui::Button>() : nullptr;
        if (button == nullptr) {
            Log::Error("The settings panel has no button '{0}'.", path);
            return;
        }
        button->OnClick().AddListener(std::move(action));
    };
    auto member = [self](void (Setting::*action)()) {
        return [self, action] {
            if (Setting* setting = self.Get()) {
                (setting->*action)();
            }
        };
    };
    onClick("Window/Language", [] { NextLanguage(); });
    onClick("Window/Confirm", member(&Setting::OnSettingChanged));
    onClick("Window/Exit", member(&Setting::ExitGame));
    onClick("Window/Close", member(&Setting::Close));
}

// At the first showing m_Started is still false and OnStart does the refresh. From then on each
// enabling does it, so values changed while the panel was closed show up.
void Setting::OnEnable() {
    if (m_Started) {
        Refresh();
    }
}

void Setting::OnStart() {
    m_Started = true;
    Refresh();
}

void Setting::Refresh() {
    QuorvelFramework::Runtime::DevicePart* device = Game::DeviceSlot().Find();
    // The device part's own state comes first; the stored value, or its default, is used only when
    // there is no device part.
    Show(Vibrate, device != nullptr
                      ? device->VibrationEnabled()
                      : Game::Setting()->GetBool(Keys::Vibration, Keys::DefaultVibration));
    // When this moves the slider, OnSoundVolumeChanged runs and gives UISound the same volume.
    Show(Sound, Game::Audio()->Volume(SoundModuleType::Sound));
    Show(Music, Game::Audio()->Volume(SoundModuleType::Music));
    // The run settings are the scene's until the player changes one, so showing them stores
    // nothing.
    const SettingComponent* run = Game::Setting();
    // The switch has two positions for a range of rates: 120 shows as on and 45 as off. Shown
    // quietly, neither is overwritten with 60 or 30 until the player flips the switch.
    ShowQuietly(HighFrameRate, run->FrameRate() >= kHighFrameRate);
    ShowQuietly(VerticalSync, run->SyncCount() > 0);
    // Sample counts 0 and 1 both show as off, 2 and above as on. Turning the switch off and on
    // again ends at 4, whatever the count was before.
    ShowQuietly(AntiAliasing, run->AntiAliasing() > 1);
    ShowQuietly(Shadows, run->ShadowQuality() != SettingComponent::ShadowQualityLevel::Disable);
    ShowQuietly(RunInBackground, run->RunInBackground());
    ShowQuietly(Ghost, run->GetBool(Keys::Ghost, Keys::DefaultGhost));
}

void Setting::OnVibrateEnableChanged(bool isOn) {
    QuorvelFramework::Runtime::DevicePart* device = Game::DeviceSlot().Find();
    if (device != nullptr) {
        device->SetVibration(isOn);
    }
    // Stored even without a device part, because Refresh reads this key in that case.
    StoreBool(Keys::Vibration, isOn);
    // A sample of what was switched on (a phone would give a haptic tap on iOS instead).
    if (isOn && device != nullptr) {
        device->Vibrate(kVibrationSampleMilliseconds);
    }
}

void Setting::OnMusicVolumeChanged(float value) {
    Game::Audio()->SetVolume(SoundModuleType::Music, value);
    StoreFloat(Keys::MusicVolume, value);
}

void Setting::OnSoundVolumeChanged(float value) {
    Game::Audio()->SetVolume(SoundModuleType::Sound, value);
    // One slider drives two sound modules, but a single value is stored, under the SoundVolume
    // key.
    Game::Audio()->SetVolume(SoundModuleType::UISound, value);
    StoreFloat(Keys::SoundVolume, value);
}

void Setting::OnHighFrameRateChanged(bool isOn) {
    const std::int32_t rate = isOn ? kHighFrameRate : kLowFrameRate;
    Game::Setting()->SetFrameRate(rate);
    // The rate itself is stored, 60 or 30, and not the position of the switch.
    StoreInt(Keys::FrameRate, rate);
}

void Setting::OnVerticalSyncChanged(bool isOn) {
    Game::Setting()->SetSyncCount(isOn ? 1 : 0);
    StoreInt(Keys::SyncCount, isOn ? 1 : 0);
}

void Setting::OnAntiAliasingChanged(bool isOn) {
    const std::int32_t samples = isOn ? kAntiAliasingSamples : 0;
    Game::Setting()->SetAntiAliasing(samples);
    StoreInt(Keys::AntiAliasing, samples);
}

void Setting::OnShadowsChanged(bool isOn) {
    const auto level = isOn ? SettingComponent::ShadowQualityLevel::All
                            : SettingComponent::ShadowQualityLevel::Disable;
    Game::Setting()->SetShadowQuality(level);
    // The level is stored as the enum's number, so renumbering ShadowQualityLevel would change
    // what already stored values mean.
    StoreInt(Keys::ShadowQuality, static_cast<std::int32_t>(level));
}

void Setting::OnRunInBackgroundChanged(bool isOn) {
    Game::Setting()->SetRunInBackground(isOn);
    StoreBool(Keys::RunInBackground, isOn);
}

void Setting::OnGhostChanged(bool isOn) {
    StoreBool(Keys::Ghost, isOn);
}

bool Setting::NextLanguage() {
    auto* localization = QuorvelFramework::Runtime::Game::GetComponent<LocalizationComponent>();
    if (localization == nullptr || localization->SupportLanguages.empty()) {
        return false;
    }
    const auto& languages = localization->SupportLanguages;
    auto at = std::find(languages.begin(), languages.end(), localization->GetLanguage());
    // The choice goes round the list: with three languages, index 2 leads to (2 + 1) % 3 = 0. A
    // current language that is not in the list starts at 0. With a single supported language the
    // index is 0 again, and ChangeLanguage decides the result. The empty list was turned away
    // above, so the remainder never divides by zero.
    const std::size_t next =
        at == languages.end()
            ? 0
            : (static_cast<std::size_t>(at - languages.begin()) + 1) % languages.size();
    const QuorvelFramework::Runtime::Language language = languages[next];
    // Relabelling and storing wait until the change has succeeded, so a refused one leaves the
    // labels and the stored name as they were.
    if (!localization->ChangeLanguage(language)) {
        return false;
    }
    localization->DoLocalize();
    // The choice is only remembered when there is a store; without one the language has still
    // changed and the result is true.
    if (Game::SettingSlot().Filled()) {
        Game::Setting()->SetString(Keys::Language,
                                   QuorvelFramework::Runtime::LanguageName(language));
        Game::Setting()->Save();
    }
    return true;
}

// Writes the values of the controls that exist, then saves once. The run settings are left out on
// purpose: each flip was stored by its own handler, and an untouched switch may stand for a value
// of the scene that it cannot express.
void Setting::OnSettingChanged() {
    if (const Engine::Ui::Toggle* vibrate = Vibrate.Get()) {
        Game::Setting()->SetBool(Keys::Vibration, vibrate->IsOn());
    }
    if (const Engine::Ui::Slider* sound = Sound.Get()) {
        Game::Setting()->SetFloat(Keys::SoundVolume, sound->Value());
    }
    if (const Engine::Ui::Slider* music = Music.Get()) {
        Game::Setting()->SetFloat(Keys::MusicVolume, music->Value());
    }
    Game::Setting()->Save();
    Close();
}

void Setting::ExitGame() {
    // Saved before the switch, so that both ways out leave with the record stored.
    Game::CentralControl()->Save();
    switch (Game::MarketPlatform()) {
        case MarketPlatform::Vivo:
        case MarketPlatform::Oppo:
        case MarketPlatform::Mi:
            // The store's own exit flow decides whether the app quits.
            Game::Channel()->Exit();
            break;
        default:
            if (Engine::Application* application = Engine::Application::Current()) {
                application->Quit();
            }
            break;
    }
}

void Setting::Close() {
    // In the lobby the backdrop stays while another dialog is open.
    if (auto* lobby = dynamic_cast<LobbyComponent*>(Game::LobbySlot().Find())) {
        // The lobby is given the panel's object and the method ends here, so the parent is not
        // switched off under another open dialog.
        lobby->HideDialog(&Owner());
        return;
    }
    Owner().SetActive(false);
    if (Engine::SceneObject* parent = Owner().Parent()) {
        parent->SetActive(false);
    }
}

}  // namespace Skarden
