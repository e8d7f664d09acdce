#include "game/Game.hpp"

#include "engine/core/Log.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/UtilityPlatform.hpp"
#include "framework/core/UtilityText.hpp"
#include "framework/network/ServerComponent.hpp"
#include "framework/services/SettingComponent.hpp"
#include "framework/storage/SaveComponent.hpp"
#include "game/BuildConfiguration.hpp"
#include "game/ConstantSetting.hpp"
#include "game/LaunchServices.hpp"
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

// A slot whose component type is not part of the game yet stays empty; when the type lands,
// its slot is filled with FillSlot instead.
template <class T>
void KeepSlotEmpty(const GameSlot<T>& slot) {
    Log::Warning("Game slot '{0}' is empty: its component is not built yet.", slot.Name());
}

}  // namespace

void Game::OnStart() {
    InitBuiltinComponents();
    InitCustomComponents();
    Launcher();
    if (LauncherCallback) {
        LauncherCallback();
    }
}

void Game::InitBuiltinComponents() {
    FillSlot(s_Setting);
    KeepSlotEmpty(s_Localization);
    KeepSlotEmpty(s_Ads);
    KeepSlotEmpty(s_ObjectPool);
    KeepSlotEmpty(s_Dialog);
    FillSlot(s_Save);
    KeepSlotEmpty(s_Audio);
    FillSlot(s_Server);
    FillSlot(s_Splash);
    KeepSlotEmpty(s_Notification);
    KeepSlotEmpty(s_Toast);
    KeepSlotEmpty(s_Debugger);
}

void Game::InitCustomComponents() {
    KeepSlotEmpty(s_Chunk);
    FillProvidedSlot(s_CentralControl);
    KeepSlotEmpty(s_HUD);
    KeepSlotEmpty(s_Lobby);
    KeepSlotEmpty(s_Ruler);
    KeepSlotEmpty(s_Effect);
    KeepSlotEmpty(s_BestScore);
    KeepSlotEmpty(s_DynamicObjectSpawn);
    KeepSlotEmpty(s_Light);
    FillProvidedSlot(s_Data);
    KeepSlotEmpty(s_Environment);
}

void Game::Launcher() {
    LaunchServices::SetUpLanguage();
    InitChannelAndSdk(BuildConfiguration::Instance(),
                      QuorvelFramework::Runtime::Utility::Platform::IsiOS);
    // The server client lives in the framework, which cannot read the game's configuration.
    if (s_Server.Filled()) {
        s_Server.Get()->SetVersionCode(BuildConfiguration::Instance().VersionCode());
    }
    InitSettingConfig();
}

void Game::InitChannelAndSdk(const BuildConfiguration& configuration, bool runsOnIos) {
    Engine::Log::SetEnabled(configuration.ShowLog);
    LaunchServices::JudgeDevice();
    s_MarketPlatform = runsOnIos ? ::Skarden::MarketPlatform::IOS : configuration.MarketPlatform;
    Log::Info("Build {0} for channel {1}.", configuration.VersionCode(), s_MarketPlatform);
    switch (s_MarketPlatform) {
        case ::Skarden::MarketPlatform::Mi:
        case ::Skarden::MarketPlatform::Oppo:
        case ::Skarden::MarketPlatform::Vivo:
            if (const std::string& appId = configuration.ChannelAppId(s_MarketPlatform);
                appId.empty()) {
                Log::Error(
                    "The build configuration has no application id for channel {0}; "
                    "the channel service is not started.",
                    s_MarketPlatform);
            } else {
                LaunchServices::StartChannel(s_MarketPlatform, appId);
            }
            break;
        default:
            break;
    }
    LaunchServices::StartAnalytics();
}

void Game::InitSettingConfig() {
    QuorvelFramework::Runtime::SettingComponent* setting = Setting();
    if (setting == nullptr) {
        return;
    }
    namespace Keys = Constant::Setting;
    const float music = setting->GetFloat(Keys::MusicVolume, Keys::DefaultMusicVolume);
    const float sound = setting->GetFloat(Keys::SoundVolume, Keys::DefaultSoundVolume);
    LaunchServices::ApplyVolumes(music, sound);
    LaunchServices::SetVibration(setting->GetBool(Keys::Vibration, Keys::DefaultVibration));
}

void Game::Pause() {
    if (QuorvelFramework::Runtime::SettingComponent* setting = Setting()) {
        setting->PauseGame();
    }
}

void Game::Resume() {
    if (QuorvelFramework::Runtime::SettingComponent* setting = Setting()) {
        setting->ResumeGame();
    }
}

}  // namespace Skarden
