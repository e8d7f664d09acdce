#include "game/Game.hpp"

#include <algorithm>

#include "engine/core/Log.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/UtilityPlatform.hpp"
#include "framework/core/UtilityText.hpp"
#include "framework/network/ServerComponent.hpp"
#include "framework/services/AudioComponent.hpp"
#include "framework/services/SettingComponent.hpp"
#include "framework/storage/SaveComponent.hpp"
#include "game/BuildConfiguration.hpp"
#include "game/ConstantSetting.hpp"
#include "game/SplashComponent.hpp"

namespace Skarden {

using QuorvelFramework::Log;

namespace GameSlotDetail {

void LogEmpty(std::string_view slot) {
    Log::Error(
        "Skarden.Game.{0} is empty: it was read before the hub filled it, or its "
        "component is missing from the scene or gone.",
        slot);
}

}  // namespace GameSlotDetail

namespace {

// Fills a slot whose component type is known here. An empty slot is a warning and not a stop,
// since later steps test Filled themselves.
template <class T>
void FillSlot(GameSlot<T>& slot) {
    slot.Fill();
    if (slot.Filled()) {
        Log::Info("Game slot '{0}' filled.", slot.Name());
    } else {
        Log::Warning("Game slot '{0}' is empty: no {1} is registered.", slot.Name(),
                     QuorvelFramework::Runtime::Utility::Text::GetFullName<T>());
    }
}

// A slot whose component type lives above the hub is filled through the lookup its library
// provided; without one (that library is not linked in) the slot stays empty.
template <class T>
void FillProvidedSlot(GameSlot<T>& slot) {
    // Tested before FillProvided so that the log can tell a library that is not linked in from a
    // component that is merely not registered.
    if (!slot.Provided()) {
        Log::Warning("Game slot '{0}' is empty: its component is not built into this program.",
                     slot.Name());
        return;
    }
    slot.FillProvided();
    if (slot.Filled()) {
        Log::Info("Game slot '{0}' filled.", slot.Name());
    } else {
        Log::Warning("Game slot '{0}' is empty: no component of its type is registered.",
                     slot.Name());
    }
}

// A part's slot takes the component of the scene that implements the part; a PartSlot
// without one holds its stand-in.
template <class Slot>
void FillPart(Slot& slot, const Engine::Scene& scene) {
    slot.FillFrom(scene);
    if (slot.Filled()) {
        Log::Info("Game slot '{0}' filled.", slot.Name());
    } else if constexpr (requires { slot.StandIn(); }) {
        // Chosen at compile time: slot types with a StandIn member land here and log plain
        // information, while the other types get the warning below.
        Log::Info("Game slot '{0}' holds its stand-in: its component is not built yet.",
                  slot.Name());
    } else {
        Log::Warning("Game slot '{0}' is empty: no component of the scene implements it.",
                     slot.Name());
    }
}

}  // namespace

// The order matters: Launcher reads the slots, so both fill steps come before it, and the callback
// runs last, when language, channel and settings have been applied. The pause flag is cleared
// first so that a start begins unpaused.
void Game::OnStart() {
    s_PlayerPaused = false;
    InitBuiltinComponents(GetScene());
    InitCustomComponents(GetScene());
    Launcher();
    if (LauncherCallback) {
        LauncherCallback();
    }
}

// Fills the framework's slots. The helper follows from the slot: FillSlot for a component type
// known here, FillPart for an interface that some component of the scene implements.
void Game::InitBuiltinComponents(const Engine::Scene& scene) {
    FillSlot(s_Setting);
    FillPart(s_Localization, scene);
    FillPart(s_Ads, scene);
    FillPart(s_ObjectPool, scene);
    FillPart(s_Dialog, scene);
    FillSlot(s_Save);
    FillPart(s_Audio, scene);
    FillSlot(s_Server);
    FillSlot(s_Splash);
    FillPart(s_Notification, scene);
    FillPart(s_Toast, scene);
    FillPart(s_Debugger, scene);
}

// Fills the game's own slots. Central control and data use the provided lookup because their types
// are not visible to the hub.
void Game::InitCustomComponents(const Engine::Scene& scene) {
    FillPart(s_Chunk, scene);
    FillProvidedSlot(s_CentralControl);
    FillPart(s_HUD, scene);
    FillPart(s_Lobby, scene);
    FillPart(s_Ruler, scene);
    FillPart(s_Effect, scene);
    FillPart(s_BestScore, scene);
    FillPart(s_DynamicObjectSpawn, scene);
    FillPart(s_Light, scene);
    FillProvidedSlot(s_Data);
    FillPart(s_Environment, scene);
    FillPart(s_CarStateHud, scene);
    FillPart(s_Tutorials, scene);
    FillPart(s_CameraShake, scene);
    FillPart(s_Device, scene);
    FillPart(s_Channel, scene);
}

// Applies everything that depends on filled slots: language, then channel and services, then the
// links between server, toast and debugger, and last the stored settings.
void Game::Launcher() {
    // A scene without localization was told so when the slots were filled.
    if (s_Localization.Filled()) {
        // The stored language is passed on as it is; without a settings component an empty string
        // goes in its place.
        s_Localization.Get()->SetUpLanguage(
            s_Setting.Filled() ? s_Setting.Get()->GetString(Constant::Setting::Language)
                               : std::string());
    }
    InitChannelAndSdk(BuildConfiguration::Instance(),
                      QuorvelFramework::Runtime::Utility::Platform::IsiOS);
    // The server client lives in the framework, which cannot read the game's configuration.
    if (s_Server.Filled()) {
        s_Server.Get()->SetVersionCode(BuildConfiguration::Instance().VersionCode());
        // After a successful feedback upload the entries it carried are forgotten.
        s_Server.Get()->SetClearLogHook([] {
            // The hook runs after an upload, long after this check could have been made at launch,
            // so it looks at the slot again when called.
            if (s_Debugger.Filled()) {
                s_Debugger.Get()->ClearSentLog();
            }
        });
        // Its thanks for feedback show as a toast, in the interface language.
        if (s_Toast.Filled()) {
            // Installed only when a toast exists at launch, and the slot is tested again on each
            // call. The message serves as the key for the localized text, and is shown unchanged
            // when there is no localization.
            s_Server.Get()->SetToastHook([](std::string_view message) {
                if (s_Toast.Filled()) {
                    s_Toast.Get()->MakeText(s_Localization.Filled()
                                                ? s_Localization.Get()->GetScriptString(message)
                                                : std::string(message));
                }
            });
        }
    }
    if (s_Debugger.Filled()) {
        s_Debugger.Get()->SetBuild(BuildConfiguration::Instance().BuildForTest,
                                   BuildConfiguration::Instance().VersionCode());
        // The debugger is told explicitly when there is no server, by a null pointer.
        s_Debugger.Get()->UseServer(s_Server.Filled() ? s_Server.Get() : nullptr);
    }
    InitSettingConfig();
}

// Log output is configured first so that the lines below already follow ShowLog. The device is
// judged before the channel service starts and analytics begin after it; the ads come last because
// their configuration depends on the channel settled here.
void Game::InitChannelAndSdk(const BuildConfiguration& configuration, bool runsOnIos) {
    Engine::Log::SetConfiguredOutput(configuration.ShowLog);
    QuorvelFramework::Runtime::DevicePart* device = s_Device.Find();
    if (device != nullptr) {
        device->JudgeDevice();
    }
    // The platform outranks the file: with Mi configured, an iOS run still becomes IOS, so the
    // switch below starts no store service and the ads read "Config/Ad/MediationSDK_IOS".
    s_MarketPlatform = runsOnIos ? ::Skarden::MarketPlatform::IOS : configuration.MarketPlatform;
    Log::Info("Build {0} for channel {1}.", configuration.VersionCode(), s_MarketPlatform);
    switch (s_MarketPlatform) {
        case ::Skarden::MarketPlatform::Mi:
        case ::Skarden::MarketPlatform::Oppo:
        case ::Skarden::MarketPlatform::Vivo:
            // The three store channels share this branch, and ChannelAppId picks the id that
            // belongs to the current one. An empty id is logged and the service is left alone; the
            // rest of the launch goes on.
            if (const std::string& appId = configuration.ChannelAppId(s_MarketPlatform);
                appId.empty()) {
                Log::Error(
                    "The build configuration has no application id for channel {0}; "
                    "the channel service is not started.",
                    s_MarketPlatform);
            } else if (ChannelPart* channel = Channel()) {
                channel->Start(s_MarketPlatform, appId);
            }
            break;
        default:
            break;
    }
    if (device != nullptr) {
        device->StartAnalytics();
    }
    if (QuorvelFramework::Runtime::AdsPart* ads = s_Ads.Find()) {
        // For channel None the path is empty, and it is still passed on.
        ads->UseConfiguration(AdConfigPath(s_MarketPlatform));
    }
}

// Maps a channel to the resource path of its ad configuration. None has no configuration and
// returns an empty path without an error.
std::string_view Game::AdConfigPath(::Skarden::MarketPlatform channel) {
    using M = ::Skarden::MarketPlatform;
    // There is no default case, which lets a compiler warn when a new channel is not handled. A
    // value outside the enumerators drops past the switch to the error, which prints its number.
    switch (channel) {
        case M::None:
            return {};
        case M::IOS:
            return "Config/Ad/MediationSDK_IOS";
        case M::AndroidDomestic:
            return "Config/Ad/MediationSDK_Android";
        case M::Vivo:
            return "Config/Ad/Vivo";
        case M::Oppo:
            return "Config/Ad/Oppo";
        case M::AndroidForeign:
            return "Config/Ad/MediationSDK_AndroidForeign";
        case M::Mi:
            return "Config/Ad/Mi";
    }
    Log::Error("No ad configuration belongs to channel {0}.", static_cast<int32_t>(channel));
    return {};
}

// Copies the stored settings into the components that act on them. Volumes and vibration have
// defaults and are applied every time; the run settings are applied only when stored.
void Game::InitSettingConfig() {
    // Without the settings component (its slot's warning said so) nothing is stored to apply.
    if (!s_Setting.Filled()) {
        return;
    }
    QuorvelFramework::Runtime::SettingComponent* setting = Setting();
    namespace Keys = Constant::Setting;
    const float music = setting->GetFloat(Keys::MusicVolume, Keys::DefaultMusicVolume);
    const float sound = setting->GetFloat(Keys::SoundVolume, Keys::DefaultSoundVolume);
    if (QuorvelFramework::Runtime::AudioPart* audio = s_Audio.Find()) {
        using QuorvelFramework::Runtime::SoundModuleType;
        audio->SetVolume(SoundModuleType::Music, music);
        audio->SetVolume(SoundModuleType::Sound, sound);
        // Interface sounds follow the sound volume, as their own key is not read here. On a first
        // launch music gets 0.1 and both sound groups get 1.0.
        audio->SetVolume(SoundModuleType::UISound, sound);
    }
    if (QuorvelFramework::Runtime::DevicePart* device = s_Device.Find()) {
        device->SetVibration(setting->GetBool(Keys::Vibration, Keys::DefaultVibration));
    }
    // The run settings the player chose in the settings panel; absent ones keep the scene's,
    // and a frame rate the program was started with wins.
    if (setting->HasSetting(Keys::FrameRate) && !s_LaunchFrameRate) {
        // Reached only when a rate is stored and none was given at program start.
        setting->SetFrameRate(setting->GetInt(Keys::FrameRate));
    }
    if (setting->HasSetting(Keys::SyncCount)) {
        setting->SetSyncCount(setting->GetInt(Keys::SyncCount));
    }
    if (setting->HasSetting(Keys::AntiAliasing)) {
        setting->SetAntiAliasing(setting->GetInt(Keys::AntiAliasing));
    }
    if (setting->HasSetting(Keys::ShadowQuality)) {
        using Level = QuorvelFramework::Runtime::SettingComponent::ShadowQualityLevel;
        // The stored integer may lie outside the enum, so it is clamped before the cast: anything
        // below Disable becomes Disable and anything above All becomes All. This relies on those
        // two being the lowest and highest levels.
        setting->SetShadowQuality(static_cast<Level>(
            std::clamp(setting->GetInt(Keys::ShadowQuality), static_cast<int32_t>(Level::Disable),
                       static_cast<int32_t>(Level::All))));
    }
    if (setting->HasSetting(Keys::RunInBackground)) {
        setting->SetRunInBackground(setting->GetBool(Keys::RunInBackground));
    }
}

// The settings component does the pausing; when there is none, nothing is paused. The player's
// pause flag is not changed here.
void Game::Pause() {
    if (QuorvelFramework::Runtime::SettingComponent* setting = Setting()) {
        setting->PauseGame();
    }
}

// Counterpart of Pause, with the same condition on the settings component.
void Game::Resume() {
    if (QuorvelFramework::Runtime::SettingComponent* setting = Setting()) {
        setting->ResumeGame();
    }
}

}  // namespace Skarden
