#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "engine/scene/Component.hpp"
#include "framework/parts/AdsPart.hpp"
#include "framework/parts/AudioPart.hpp"
#include "framework/parts/CameraShakePart.hpp"
#include "framework/parts/DebuggerPart.hpp"
#include "framework/parts/DevicePart.hpp"
#include "framework/parts/DialogPart.hpp"
#include "framework/parts/LocalizationPart.hpp"
#include "framework/parts/NotificationPart.hpp"
#include "framework/parts/ObjectPoolPart.hpp"
#include "framework/parts/ToastPart.hpp"
#include "game/GameSlot.hpp"
#include "game/MarketPlatform.hpp"
#include "game/parts/BestScorePart.hpp"
#include "game/parts/CarStateHudPart.hpp"
#include "game/parts/ChannelPart.hpp"
#include "game/parts/ChunkPart.hpp"
#include "game/parts/DynamicObjectSpawnPart.hpp"
#include "game/parts/EffectPart.hpp"
#include "game/parts/EnvironmentPart.hpp"
#include "game/parts/HudPart.hpp"
#include "game/parts/LightPart.hpp"
#include "game/parts/LobbyPart.hpp"
#include "game/parts/RulerPart.hpp"
#include "game/parts/TutorialsPart.hpp"

namespace QuorvelFramework::Runtime {
class SettingComponent;
class SaveComponent;
class ServerComponent;
}  // namespace QuorvelFramework::Runtime

namespace Skarden {

class SplashComponent;
class CentralControlComponent;
class DataComponent;
struct BuildConfiguration;

namespace Runtime = QuorvelFramework::Runtime;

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

    // Built-in framework components, in the order they are filled. A slot of a part (an
    // interface from framework/parts or game/parts) holds the part's stand-in until its
    // component is built; see PartSlot.
    static Runtime::SettingComponent* Setting() { return s_Setting.Get(); }
    static Runtime::LocalizationPart* Localization() { return s_Localization.Get(); }
    static Runtime::AdsPart* Ads() { return s_Ads.Get(); }
    static Runtime::ObjectPoolPart* ObjectPool() { return s_ObjectPool.Get(); }
    static Runtime::DialogPart* Dialog() { return s_Dialog.Get(); }
    static Runtime::SaveComponent* Save() { return s_Save.Get(); }
    static Runtime::AudioPart* Audio() { return s_Audio.Get(); }
    static Runtime::ServerComponent* Server() { return s_Server.Get(); }
    static SplashComponent* Splash() { return s_Splash.Get(); }
    static Runtime::NotificationPart* Notification() { return s_Notification.Get(); }
    static Runtime::ToastPart* Toast() { return s_Toast.Get(); }
    static Runtime::DebuggerPart* Debugger() { return s_Debugger.Get(); }

    // Game components, in the order they are filled.
    static ChunkPart* Chunk() { return s_Chunk.Get(); }
    static CentralControlComponent* CentralControl() { return s_CentralControl.Get(); }
    static HudPart* HUD() { return s_HUD.Get(); }
    static LobbyPart* Lobby() { return s_Lobby.Get(); }
    static RulerPart* Ruler() { return s_Ruler.Get(); }
    static EffectPart* Effect() { return s_Effect.Get(); }
    static BestScorePart* BestScore() { return s_BestScore.Get(); }
    static DynamicObjectSpawnPart* DynamicObjectSpawn() { return s_DynamicObjectSpawn.Get(); }
    static LightPart* Light() { return s_Light.Get(); }
    static DataComponent* Data() { return s_Data.Get(); }
    static EnvironmentPart* Environment() { return s_Environment.Get(); }

    // Parts the game reaches through the hub until their owners hold them: the panel that
    // travels with the car and its tutorial overlay, the camera shake, the device services and
    // the store channel. Filled after the game components.
    static CarStateHudPart* CarStateHud() { return s_CarStateHud.Get(); }
    static TutorialsPart* Tutorials() { return s_Tutorials.Get(); }
    static Runtime::CameraShakePart* CameraShake() { return s_CameraShake.Get(); }
    static Runtime::DevicePart* Device() { return s_Device.Get(); }
    static ChannelPart* Channel() { return s_Channel.Get(); }

    // The slots of component types that live in libraries above the hub: the library that
    // defines the type provides the slot (GameSlot::Provide) when it registers its components.
    static GameSlot<CentralControlComponent>& CentralControlSlot() { return s_CentralControl; }
    static GameSlot<Runtime::SettingComponent>& SettingSlot() { return s_Setting; }
    static GameSlot<DataComponent>& DataSlot() { return s_Data; }
    // For callers to whom sound is optional: Find() on it is null without a log line.
    static const GameSlot<Runtime::AudioPart>& AudioSlot() { return s_Audio; }
    // Likewise for vibration, which scenes without device services skip.
    static const GameSlot<Runtime::DevicePart>& DeviceSlot() { return s_Device; }
    static GameSlot<Runtime::LocalizationPart>& LocalizationSlot() { return s_Localization; }
    static GameSlot<Runtime::ToastPart>& ToastSlot() { return s_Toast; }
    static GameSlot<Runtime::DialogPart>& DialogSlot() { return s_Dialog; }
    // The debug console, which test scenes leave out.
    static const GameSlot<Runtime::DebuggerPart>& DebuggerSlot() { return s_Debugger; }
    static const GameSlot<Runtime::AdsPart>& AdsSlot() { return s_Ads; }
    static const GameSlot<ChannelPart>& ChannelSlot() { return s_Channel; }
    static const GameSlot<Runtime::NotificationPart>& NotificationSlot() { return s_Notification; }
    // Whether a sun and garage light is in the scene, without the error of an empty read.
    static const GameSlot<LightPart>& LightSlot() { return s_Light; }
    // The ambient spawner, for the round and the road, which also run in scenes without it.
    static const GameSlot<DynamicObjectSpawnPart>& DynamicObjectSpawnSlot() {
        return s_DynamicObjectSpawn;
    }
    // The round's displays, for the car controller, which also runs in scenes without them.
    static const GameSlot<HudPart>& HudSlot() { return s_HUD; }
    static const GameSlot<CarStateHudPart>& CarStateHudSlot() { return s_CarStateHud; }
    static const GameSlot<BestScorePart>& BestScoreSlot() { return s_BestScore; }
    // The lobby, for panels that also work outside it.
    static const GameSlot<LobbyPart>& LobbySlot() { return s_Lobby; }

    // The distribution channel of this run: None until the start sequence decides it.
    static ::Skarden::MarketPlatform MarketPlatform() { return s_MarketPlatform; }

    // A frame rate the program was started with (its command line), kept over the stored one.
    static void SetLaunchFrameRate(std::optional<int32_t> frameRate) {
        s_LaunchFrameRate = frameRate;
    }

    // Invoked once at the very end of the start sequence, when set.
    static inline std::function<void()> LauncherCallback;

    // Stop the game speed (remembering it) and bring it back; see SettingComponent.
    static void Pause();
    static void Resume();
    // The player's own pause (the pause key), told apart from the tutorial's freeze although
    // both hold the game at speed 0: no tap counts while it is on, and ending it leaves a
    // coached tap's freeze in place. Off at every start.
    static bool PlayerPaused() { return s_PlayerPaused; }
    static void SetPlayerPaused(bool paused) { s_PlayerPaused = paused; }

    // The channel step of the start sequence: switch the log by the configuration, measure the
    // device, decide the channel (IOS on iOS, else the configured one), start the channel
    // service for the three app-store channels, and start analytics.
    static void InitChannelAndSdk(const BuildConfiguration& configuration, bool runsOnIos);
    // The resource of a channel's ad configuration; empty for None (no ads).
    static std::string_view AdConfigPath(::Skarden::MarketPlatform channel);

  protected:
    void OnStart() override;

  private:
    static void InitBuiltinComponents(const Engine::Scene& scene);
    static void InitCustomComponents(const Engine::Scene& scene);
    static void Launcher();
    static void InitSettingConfig();

    // The slots. A part's component lands by turning its PartSlot<Part, StandIn> here into a
    // GameSlot<Part> and deleting the stand-in; nothing else changes.
    static inline GameSlot<Runtime::SettingComponent> s_Setting{"Setting"};
    static inline GameSlot<Runtime::LocalizationPart> s_Localization{"Localization"};
    static inline GameSlot<Runtime::AdsPart> s_Ads{"Ads"};
    static inline GameSlot<Runtime::ObjectPoolPart> s_ObjectPool{"ObjectPool"};
    static inline GameSlot<Runtime::DialogPart> s_Dialog{"Dialog"};
    static inline GameSlot<Runtime::SaveComponent> s_Save{"Save"};
    static inline GameSlot<Runtime::AudioPart> s_Audio{"Audio"};
    static inline GameSlot<Runtime::ServerComponent> s_Server{"Server"};
    static inline GameSlot<SplashComponent> s_Splash{"Splash"};
    static inline GameSlot<Runtime::NotificationPart> s_Notification{"Notification"};
    static inline GameSlot<Runtime::ToastPart> s_Toast{"Toast"};
    static inline GameSlot<Runtime::DebuggerPart> s_Debugger{"Debugger"};
    static inline GameSlot<ChunkPart> s_Chunk{"Chunk"};
    static inline GameSlot<CentralControlComponent> s_CentralControl{"CentralControl"};
    static inline GameSlot<HudPart> s_HUD{"HUD"};
    static inline GameSlot<LobbyPart> s_Lobby{"Lobby"};
    static inline GameSlot<RulerPart> s_Ruler{"Ruler"};
    static inline GameSlot<EffectPart> s_Effect{"Effect"};
    static inline GameSlot<BestScorePart> s_BestScore{"BestScore"};
    static inline GameSlot<DynamicObjectSpawnPart> s_DynamicObjectSpawn{"DynamicObjectSpawn"};
    static inline GameSlot<LightPart> s_Light{"Light"};
    static inline GameSlot<DataComponent> s_Data{"Data"};
    static inline GameSlot<EnvironmentPart> s_Environment{"Environment"};
    static inline GameSlot<CarStateHudPart> s_CarStateHud{"CarStateHud"};
    static inline GameSlot<TutorialsPart> s_Tutorials{"Tutorials"};
    static inline GameSlot<Runtime::CameraShakePart> s_CameraShake{"CameraShake"};
    static inline GameSlot<Runtime::DevicePart> s_Device{"Device"};
    static inline GameSlot<ChannelPart> s_Channel{"Channel"};
    static inline ::Skarden::MarketPlatform s_MarketPlatform = ::Skarden::MarketPlatform::None;
    static inline bool s_PlayerPaused = false;
    static inline std::optional<int32_t> s_LaunchFrameRate;
};

}  // namespace Skarden
