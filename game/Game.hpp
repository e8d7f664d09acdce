#pragma once

#include <functional>
#include <limits>

#include "engine/scene/Component.hpp"
#include "game/GameSlot.hpp"
#include "game/MarketPlatform.hpp"

namespace QuorvelFramework::Runtime {
class SettingComponent;
class LocalizationComponent;
class AdsComponent;
class ObjectPoolComponent;
class DialogComponent;
class SaveComponent;
class AudioComponent;
class NotificationComponent;
class ToastComponent;
class DebugComponent;
class ServerComponent;
}  // namespace QuorvelFramework::Runtime

namespace Skarden {

class SplashComponent;
class NewChunkComponent;
class CentralControlComponent;
class HUDComponent;
class LobbyComponent;
class RulerComponent;
class EffectComponent;
class BestScoreComponent;
class DynamicObjectSpawnComponent;
class LightComponent;
class DataComponent;
class EnvironmentComponent;
struct BuildConfiguration;

// The game's hub, placed once in the main scene. Its first-run step comes before every other
// component's (creation steps have all run by then, so the registry is complete): it copies
// each registered component into its static slot, sets up the language, reads the build
// configuration, decides the channel, starts the channel and analytics services and applies
// the stored volumes and vibration switch. After that, game code reaches the components
// through the slots (Skarden::Game::Setting() and so on). Main thread only.
class Game final : public Engine::Component {
  public:
    static constexpr int kStartOrder = std::numeric_limits<int>::min();
    int StartOrder() const override { return kStartOrder; }

    // Built-in framework components, in the order they are filled.
    static QuorvelFramework::Runtime::SettingComponent* Setting() { return s_Setting.Get(); }
    static QuorvelFramework::Runtime::LocalizationComponent* Localization() {
        return s_Localization.Get();
    }
    static QuorvelFramework::Runtime::AdsComponent* Ads() { return s_Ads.Get(); }
    static QuorvelFramework::Runtime::ObjectPoolComponent* ObjectPool() {
        return s_ObjectPool.Get();
    }
    static QuorvelFramework::Runtime::DialogComponent* Dialog() { return s_Dialog.Get(); }
    static QuorvelFramework::Runtime::SaveComponent* Save() { return s_Save.Get(); }
    static QuorvelFramework::Runtime::AudioComponent* Audio() { return s_Audio.Get(); }
    static QuorvelFramework::Runtime::ServerComponent* Server() { return s_Server.Get(); }
    static SplashComponent* Splash() { return s_Splash.Get(); }
    static QuorvelFramework::Runtime::NotificationComponent* Notification() {
        return s_Notification.Get();
    }
    static QuorvelFramework::Runtime::ToastComponent* Toast() { return s_Toast.Get(); }
    static QuorvelFramework::Runtime::DebugComponent* Debugger() { return s_Debugger.Get(); }

    // Game components, in the order they are filled.
    static NewChunkComponent* Chunk() { return s_Chunk.Get(); }
    static CentralControlComponent* CentralControl() { return s_CentralControl.Get(); }
    static HUDComponent* HUD() { return s_HUD.Get(); }
    static LobbyComponent* Lobby() { return s_Lobby.Get(); }
    static RulerComponent* Ruler() { return s_Ruler.Get(); }
    static EffectComponent* Effect() { return s_Effect.Get(); }
    static BestScoreComponent* BestScore() { return s_BestScore.Get(); }
    static DynamicObjectSpawnComponent* DynamicObjectSpawn() { return s_DynamicObjectSpawn.Get(); }
    static LightComponent* Light() { return s_Light.Get(); }
    static DataComponent* Data() { return s_Data.Get(); }
    static EnvironmentComponent* Environment() { return s_Environment.Get(); }

    // The slots of component types that live in libraries above the hub: the library that
    // defines the type provides the slot (GameSlot::Provide) when it registers its components.
    static GameSlot<CentralControlComponent>& CentralControlSlot() { return s_CentralControl; }
    static GameSlot<QuorvelFramework::Runtime::SettingComponent>& SettingSlot() {
        return s_Setting;
    }
    static GameSlot<DataComponent>& DataSlot() { return s_Data; }

    // The distribution channel of this run: None until the start sequence decides it.
    static ::Skarden::MarketPlatform MarketPlatform() { return s_MarketPlatform; }

    // Invoked once at the very end of the start sequence, when set.
    static inline std::function<void()> LauncherCallback;

    // Stop the game speed (remembering it) and bring it back; see SettingComponent.
    static void Pause();
    static void Resume();

    // The channel step of the start sequence: switch the log by the configuration, measure the
    // device, decide the channel (IOS on iOS, else the configured one), start the channel
    // service for the three app-store channels, and start analytics.
    static void InitChannelAndSdk(const BuildConfiguration& configuration, bool runsOnIos);

  protected:
    void OnStart() override;

  private:
    static void InitBuiltinComponents();
    static void InitCustomComponents();
    static void Launcher();
    static void InitSettingConfig();

    static inline GameSlot<QuorvelFramework::Runtime::SettingComponent> s_Setting{"Setting"};
    static inline GameSlot<QuorvelFramework::Runtime::LocalizationComponent> s_Localization{
        "Localization"};
    static inline GameSlot<QuorvelFramework::Runtime::AdsComponent> s_Ads{"Ads"};
    static inline GameSlot<QuorvelFramework::Runtime::ObjectPoolComponent> s_ObjectPool{
        "ObjectPool"};
    static inline GameSlot<QuorvelFramework::Runtime::DialogComponent> s_Dialog{"Dialog"};
    static inline GameSlot<QuorvelFramework::Runtime::SaveComponent> s_Save{"Save"};
    static inline GameSlot<QuorvelFramework::Runtime::AudioComponent> s_Audio{"Audio"};
    static inline GameSlot<QuorvelFramework::Runtime::ServerComponent> s_Server{"Server"};
    static inline GameSlot<SplashComponent> s_Splash{"Splash"};
    static inline GameSlot<QuorvelFramework::Runtime::NotificationComponent> s_Notification{
        "Notification"};
    static inline GameSlot<QuorvelFramework::Runtime::ToastComponent> s_Toast{"Toast"};
    static inline GameSlot<QuorvelFramework::Runtime::DebugComponent> s_Debugger{"Debugger"};
    static inline GameSlot<NewChunkComponent> s_Chunk{"Chunk"};
    static inline GameSlot<CentralControlComponent> s_CentralControl{"CentralControl"};
    static inline GameSlot<HUDComponent> s_HUD{"HUD"};
    static inline GameSlot<LobbyComponent> s_Lobby{"Lobby"};
    static inline GameSlot<RulerComponent> s_Ruler{"Ruler"};
    static inline GameSlot<EffectComponent> s_Effect{"Effect"};
    static inline GameSlot<BestScoreComponent> s_BestScore{"BestScore"};
    static inline GameSlot<DynamicObjectSpawnComponent> s_DynamicObjectSpawn{"DynamicObjectSpawn"};
    static inline GameSlot<LightComponent> s_Light{"Light"};
    static inline GameSlot<DataComponent> s_Data{"Data"};
    static inline GameSlot<EnvironmentComponent> s_Environment{"Environment"};
    static inline ::Skarden::MarketPlatform s_MarketPlatform = ::Skarden::MarketPlatform::None;
};

}  // namespace Skarden
