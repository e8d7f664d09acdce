/*
 * Drives the game hub through real scenes: a test adds components by hand, runs one frame so that
 * the hub fills its slots and applies the launch settings, then checks the slots, the components
 * and the captured log. The hub's state is static and outlives each scene, as do the launch
 * callback, the log switch and the launch language, so tests put back what they change. Recorders
 * stand in for services to show what the hub hands over and in which order. The last test runs the
 * launch once for each language case, under a changed locale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/core/Loom.hpp"
#include "framework/parts/StandIn.hpp"
#include "framework/services/AudioComponent.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/BuildConfiguration.hpp"
#include "game/Game.hpp"
#include "game/SplashComponent.hpp"
#include "tests/framework/services/AudioScene.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using QuorvelFramework::Runtime::AudioComponent;
using QuorvelFramework::Runtime::SettingComponent;
using QuorvelFramework::Runtime::SoundModuleType;
using Skarden::Game;
using Skarden::MarketPlatform;

constexpr float kFrame = 1.0f / 30;
using Events = std::vector<std::string>;

// Records its creation and first run; checks the hub's slots when it first runs.
template <class Base>
class Recorder : public Base {
  public:
    Recorder(Events& events, std::string name) : m_Events(events), m_Name(std::move(name)) {}
    bool sawSetting = false;

  protected:
    void OnCreate() override {
        Base::OnCreate();
        m_Events.push_back("create:" + m_Name);
    }
    void OnStart() override {
        m_Events.push_back("start:" + m_Name);
        // Not null only if the hub has already filled its slots, so this flag proves the order
        // from the component's own side.
        sawSetting = Game::Setting() != nullptr;
    }

  private:
    // Borrowed from the test body, which ends before the fixture's scene does. Nothing may be
    // written here while the scene is torn down.
    Events& m_Events;
    std::string m_Name;
};
using PlainRecorder = Recorder<Engine::Component>;
using FrameworkRecorder = Recorder<QuorvelFramework::Runtime::QuorvelFrameworkComponent>;

// The main scene's framework objects built by hand, with the settings on a temporary store.
class HubTest : public ::testing::Test {
  protected:
    HubTest() : store(folder / "preferences.json") {}
    // The callback is static and may hold references to locals of the finished test, so it must
    // not stay set.
    ~HubTest() override { Game::LauncherCallback = nullptr; }

    // The store is swapped before the first frame, so the hub reads its launch settings from the
    // temporary file's store.
    SettingComponent* AddSetting() {
        auto* setting = scene.CreateObject("Setting")->AddComponent<SettingComponent>();
        setting->UseStore(store);
        return setting;
    }
    // The children are made first because the splash looks for them as soon as it is added,
    // without waiting for a frame.
    Skarden::SplashComponent* AddSplash() {
        Engine::SceneObject* splash = scene.CreateObject("Splash");
        splash->CreateChild("Android");
        splash->CreateChild("IOS");
        return splash->AddComponent<Skarden::SplashComponent>();
    }

    // The order of these members matters: the store is built from the folder's path, and the
    // scene, whose settings use the store, is destroyed before both.
    Testing::TempDir folder;
    Engine::Preferences store;
    Engine::Scene scene;
};

TEST_F(HubTest, EveryCreationStepRunsBeforeTheHubAndTheHubBeforeEveryOtherFirstRun) {
    Events events;
    auto* plain = scene.CreateObject("plain")->AddComponent<PlainRecorder>(events, "plain");
    auto* framework =
        scene.CreateObject("framework")->AddComponent<FrameworkRecorder>(events, "framework");
    AddSetting();
    AddSplash();
    scene.CreateObject("Loom")->AddComponent<QuorvelFramework::Runtime::Loom>();
    // Added last, so only its order value can bring its first run to the front.
    scene.CreateObject("Game")->AddComponent<Game>();
    Game::LauncherCallback = [&] { events.push_back("hub"); };

    scene.Frame(kFrame);
    // Creation steps run as each component is added, so they come first, in the order of adding.
    // First runs wait for the frame, where the hub overtakes the two recorders although it was
    // added after them.
    EXPECT_EQ(events, (Events{"create:plain", "create:framework", "hub", "start:plain",
                              "start:framework"}));
    EXPECT_TRUE(plain->sawSetting);
    EXPECT_TRUE(framework->sawSetting);
}

TEST_F(HubTest, SlotsAreFilledInTableOrderAndEmptySlotsFailLoudly) {
    Testing::LogCapture log;
    // The accessor returns null and logs an error on an empty slot; it does not throw or end the
    // test.
    EXPECT_EQ(Game::Setting(), nullptr);  // before the hub ran
    EXPECT_TRUE(log.Contains("Skarden.Game.Setting is empty"));

    SettingComponent* setting = AddSetting();
    Skarden::SplashComponent* splash = AddSplash();
    scene.CreateObject("Game")->AddComponent<Game>();
    log.Clear();
    scene.Frame(kFrame);
    EXPECT_EQ(Game::Setting(), setting);
    EXPECT_EQ(Game::Splash(), splash);

    std::vector<std::string> slotLines;
    for (const auto& entry : log.Entries()) {
        if (entry.message.starts_with("Game slot '")) {
            // Cuts the line after the closing quote, the first quote followed by a space: "Game
            // slot 'Setting' filled." becomes "Game slot 'Setting'". Filled and empty slots can
            // then be compared alike.
            slotLines.push_back(entry.message.substr(0, entry.message.find("' ") + 1));
        }
    }
    // The table's 23 slots, then the parts the game reaches through the hub for now.
    ASSERT_EQ(slotLines.size(), 28u);
    EXPECT_EQ(slotLines.front(), "Game slot 'Setting'");
    EXPECT_EQ(slotLines[8], "Game slot 'Splash'");
    EXPECT_EQ(slotLines[22], "Game slot 'Environment'");
    EXPECT_EQ(slotLines.back(), "Game slot 'Channel'");
    EXPECT_TRUE(log.Contains("Game slot 'Setting' filled."));
    EXPECT_TRUE(
        log.Contains("Game slot 'Lobby' is empty: no component of the scene implements it."));
    EXPECT_TRUE(log.Contains("Game slot 'HUD' is empty: no component of the scene implements it."));

    log.Clear();
    EXPECT_EQ(Game::CentralControl(), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(log.Contains("Skarden.Game.CentralControl is empty"));
}

// A slot looked up by component type names that type when it is empty, while one looked up by
// interface, as Lobby above, says that nothing implements it.
TEST_F(HubTest, AComponentMissingFromTheSceneLeavesItsSlotEmpty) {
    scene.CreateObject("Game")->AddComponent<Game>();
    Testing::LogCapture log;
    scene.Frame(kFrame);
    EXPECT_TRUE(log.Contains(
        "Game slot 'Setting' is empty: no QuorvelFramework.Runtime.SettingComponent is "
        "registered."));
    Game::Pause();  // no settings to pause: an error line, not a crash
    EXPECT_TRUE(log.Contains("Skarden.Game.Setting is empty"));
}

TEST_F(HubTest, SlotsOfADestroyedSceneReadAsEmpty) {
    {
        Engine::Scene earlier;
        auto* setting = earlier.CreateObject("Setting")->AddComponent<SettingComponent>();
        setting->UseStore(store);
        earlier.CreateObject("Game")->AddComponent<Game>();
        earlier.Frame(kFrame);
        // Proves that the slot was filled while the scene lived; otherwise the null below would
        // show nothing.
        ASSERT_NE(Game::Setting(), nullptr);
    }
    // Starts after the scene is gone, so the single error counted is the one from the read below.
    Testing::LogCapture log;
    EXPECT_EQ(Game::Setting(), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
}

// Stands where the device and channel components will: what the hub hands them.
class LaunchRecorder final : public Engine::Component,
                             public QuorvelFramework::Runtime::DevicePart,
                             public Skarden::ChannelPart {
  public:
    std::string GetID() override { return "recorded-device"; }
    void JudgeDevice() override { ++judged; }
    float TopOffset() const override { return 0.0f; }
    void StartAnalytics() override { ++analytics; }
    void SetVibration(bool enabled) override { vibration = enabled ? 1 : 0; }
    bool VibrationEnabled() const override { return vibration != 0; }
    void Vibrate(std::int64_t) override {}
    // Keeps the channel and drops the id.
    void Start(MarketPlatform channel, std::string_view) override { started.push_back(channel); }
    void Exit() override {}

    // Starts at -1, which SetVibration cannot set, so "not told" differs from "told off" (0) and
    // "told on" (1).
    int vibration = -1;
    int judged = 0;
    int analytics = 0;
    std::vector<MarketPlatform> started;
};

// One launch: what the store holds beforehand and what the components should receive. An empty
// optional leaves its key unwritten, so the default applies.
struct StoredSettings {
    std::optional<float> music;
    std::optional<float> sound;
    std::optional<bool> vibration;
    float expectedMusic;
    float expectedSound;
    int expectedVibration;
    // Stored volumes outside 0..1 are clamped, each with a warning.
    std::size_t expectedWarnings = 0;
};

class StoredSettingsTest : public HubTest, public ::testing::WithParamInterface<StoredSettings> {};

// The values are stored before the settings component exists, and the hub passes them on during
// its first frame. The device is also judged once and analytics started once in that frame.
TEST_P(StoredSettingsTest, AreHandedToTheAudioAndDeviceComponents) {
    const StoredSettings& c = GetParam();
    if (c.music) {
        store.SetFloat("Setting.MusicVolume", *c.music);
    }
    if (c.sound) {
        store.SetFloat("Setting.SoundVolume", *c.sound);
    }
    if (c.vibration) {
        store.SetInt("Setting.Vibration", *c.vibration ? 1 : 0);
    }
    AddSetting();
    auto* recorder = scene.CreateObject("Services")->AddComponent<LaunchRecorder>();
    AudioComponent* audio = Testing::AddAudioService(scene);
    scene.CreateObject("Game")->AddComponent<Game>();
    Testing::LogCapture log;
    scene.Frame(kFrame);
    EXPECT_EQ(Game::Audio(), audio);
    EXPECT_EQ(Game::Device(), recorder);
    EXPECT_EQ((*audio)[SoundModuleType::Music], c.expectedMusic);
    EXPECT_EQ((*audio)[SoundModuleType::Sound], c.expectedSound);
    // The interface sound has no stored value of its own here; it follows the sound volume.
    EXPECT_EQ((*audio)[SoundModuleType::UISound], c.expectedSound);
    EXPECT_EQ(recorder->vibration, c.expectedVibration);
    EXPECT_EQ(recorder->judged, 1);
    EXPECT_EQ(recorder->analytics, 1);
    std::size_t volumeWarnings = 0;
    for (const std::string& line : log.Messages(Engine::LogType::Warning)) {
        volumeWarnings += line.find("is outside 0..1") != std::string::npos ? 1u : 0u;
    }
    EXPECT_EQ(volumeWarnings, c.expectedWarnings);
}

// The third row shows that a stored 0 is a value and not a gap: music stays at 0 and does not
// return to 0.1. In the last row 7 becomes 1 with one warning, and -1 becomes 0 with two, as it is
// applied to both sound modules: three in all.
INSTANTIATE_TEST_SUITE_P(Hub, StoredSettingsTest,
                         ::testing::Values(
                             // First launch: the defaults.
                             StoredSettings{std::nullopt, std::nullopt, std::nullopt, 0.1f, 1.0f,
                                            1},
                             StoredSettings{0.5f, 0.25f, false, 0.5f, 0.25f, 0},
                             StoredSettings{0.0f, std::nullopt, true, 0.0f, 1.0f, 1},
                             // Music, then sound and interface sound, each clamped.
                             StoredSettings{7.0f, -1.0f, true, 1.0f, 0.0f, 1, 3}));

// A part still to come, as the seam holds one: its interface and its stand-in.
class WaitingPart {
  public:
    virtual ~WaitingPart() = default;
    virtual void Ask() = 0;
};
class WaitingStandIn final : public WaitingPart, public QuorvelFramework::Runtime::StandIn {
  public:
    WaitingStandIn() : StandIn("Waiting") {}
    // The part's name and this call's name together make the "Waiting.Ask" in the logged line.
    void Ask() override { Tell("Ask"); }
};
class WaitingRecorder final : public Engine::Component, public WaitingPart {
  public:
    void Ask() override { ++asked; }
    int asked = 0;
};

// Uses a slot of its own, apart from the hub's. Two calls in each scene must give one line, and
// the second scene must give it again, so filling the slot from a new scene starts the count
// afresh.
TEST_F(HubTest, AStandInSaysOnceInEachSceneThatItsPartIsMissing) {
    const std::string line =
        "Waiting is not built yet: Waiting.Ask and every later call to it do nothing.";
    Skarden::PartSlot<WaitingPart, WaitingStandIn> slot{"Waiting"};
    for (int run = 0; run < 2; ++run) {
        Engine::Scene own;
        // Filled before the capture starts, because the exact comparison below has no room for a
        // line logged by filling.
        slot.FillFrom(own);
        Testing::LogCapture log;
        slot.Get()->Ask();
        slot.Get()->Ask();
        EXPECT_EQ(log.Messages(Engine::LogType::Log), std::vector<std::string>{line}) << run;
        EXPECT_TRUE(log.Errors().empty());
    }
}

TEST_F(HubTest, AComponentImplementingAPartTakesItsSlotAndTheStandInStaysQuiet) {
    auto* recorder = scene.CreateObject("Services")->AddComponent<LaunchRecorder>();
    recorder->Owner().SetActive(false);  // found on an inactive object too
    auto* waiting = scene.CreateObject("Waiting")->AddComponent<WaitingRecorder>();
    waiting->Owner().SetActive(false);
    scene.CreateObject("Game")->AddComponent<Game>();
    Testing::LogCapture log;
    scene.Frame(kFrame);
    EXPECT_TRUE(log.Contains("Game slot 'Device' filled."));
    // One component implements both the device and the channel interface, and so fills both slots.
    EXPECT_EQ(Game::Channel(), recorder);
    Skarden::PartSlot<WaitingPart, WaitingStandIn> slot{"Waiting"};
    slot.FillFrom(scene);
    EXPECT_EQ(slot.Get(), waiting);
    slot.Get()->Ask();
    EXPECT_EQ(waiting->asked, 1);
    EXPECT_FALSE(log.Contains("Waiting is not built yet"));

    // Gone with its object: a part's slot reads as the stand-in again, a component's as empty,
    // never a dangling pointer.
    scene.Clear();
    // The waiting pointer now refers to a destroyed component: its address may be compared, but
    // nothing may be read through it.
    EXPECT_NE(slot.Get(), nullptr);
    EXPECT_NE(static_cast<void*>(slot.Get()), static_cast<void*>(waiting));
    slot.Get()->Ask();
    EXPECT_TRUE(log.Contains("Waiting is not built yet"));
    EXPECT_EQ(Game::ChannelSlot().Find(), nullptr);
}

TEST_F(HubTest, WithoutAnAudioComponentTheAudioSlotIsEmptyAndSaysSo) {
    scene.CreateObject("Game")->AddComponent<Game>();
    Testing::LogCapture log;
    scene.Frame(kFrame);
    EXPECT_TRUE(log.Contains("Game slot 'Audio' is empty"));
    // Find is the quiet way to ask for a service that may be absent; the accessor below treats the
    // same empty slot as an error.
    EXPECT_EQ(Game::AudioSlot().Find(), nullptr);
    EXPECT_TRUE(log.Errors().empty()) << "finding an optional service is quiet";
    EXPECT_EQ(Game::Audio(), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
}

// The second pause finds the speed already at 0. If it stored that as the speed to return to, the
// game would stay stopped after Resume; the 1.5 from before the first pause has to survive.
TEST_F(HubTest, PauseTwiceThenResumeRestoresTheSpeedBeforeTheFirstPause) {
    SettingComponent* setting = AddSetting();
    scene.CreateObject("Game")->AddComponent<Game>();
    scene.Frame(kFrame);
    setting->SetGameSpeed(1.5f);
    Game::Pause();
    Game::Pause();
    EXPECT_EQ(scene.GetTime().TimeScale(), 0.0f);
    Game::Resume();
    EXPECT_EQ(scene.GetTime().TimeScale(), 1.5f);
}

// One decision: the configured platform, whether the game runs on iOS and the store id go in; the
// platform settled on and whether its service starts come out.
struct ChannelCase {
    MarketPlatform configured;
    bool runsOnIos;
    std::string appId;
    MarketPlatform expected;
    bool channelStarted;
};

class Channel : public HubTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(Channel, IsDecidedAndItsServicesStarted) {
    const ChannelCase& c = GetParam();
    auto* recorder = scene.CreateObject("Services")->AddComponent<LaunchRecorder>();
    scene.CreateObject("Game")->AddComponent<Game>();
    scene.Frame(kFrame);
    // The hub's first run has already started the services from the loaded configuration, so the
    // records are reset to count just the explicit call below.
    recorder->started.clear();
    recorder->analytics = 0;

    Skarden::BuildConfiguration configuration;
    configuration.MarketPlatform = c.configured;
    // All three stores get the same id, so a case need not say which store's field it fills.
    configuration.MiAppId = configuration.OppoAppId = configuration.VivoAppId = c.appId;
    Testing::LogCapture log;
    Game::InitChannelAndSdk(configuration, c.runsOnIos);
    EXPECT_EQ(Game::MarketPlatform(), c.expected);
    EXPECT_EQ(recorder->started, c.channelStarted ? std::vector<MarketPlatform>{c.expected}
                                                  : std::vector<MarketPlatform>{});
    // Analytics starts in each case, whether or not the channel has a service.
    EXPECT_EQ(recorder->analytics, 1);
    // The application id is configuration that never reaches the log.
    EXPECT_TRUE(c.appId.empty() || !log.Contains(c.appId));
}

// The first row has a store platform and an id, yet running on iOS overrides both and no service
// starts. The two Android rows keep their platform but have no store service to start. Mi, Oppo
// and Vivo start theirs when an id is given.
INSTANTIATE_TEST_SUITE_P(
    Hub, Channel,
    ::testing::Values(
        ChannelCase{MarketPlatform::Mi, true, "1234567890123456789", MarketPlatform::IOS, false},
        ChannelCase{MarketPlatform::AndroidForeign, false, "", MarketPlatform::AndroidForeign,
                    false},
        ChannelCase{MarketPlatform::AndroidDomestic, false, "", MarketPlatform::AndroidDomestic,
                    false},
        ChannelCase{MarketPlatform::Mi, false, "1234567890123456789", MarketPlatform::Mi, true},
        ChannelCase{MarketPlatform::Oppo, false, "0123456789abcdef0123456789abcdef",
                    MarketPlatform::Oppo, true},
        ChannelCase{MarketPlatform::Vivo, false, "123456789", MarketPlatform::Vivo, true},
        // A store build without its id: an error, and no channel service.
        ChannelCase{MarketPlatform::Vivo, false, "", MarketPlatform::Vivo, false},
        ChannelCase{MarketPlatform::None, false, "", MarketPlatform::None, false}));

TEST(HubLog, ShowLogOffSilencesEveryLevel) {
    Skarden::BuildConfiguration configuration;
    configuration.ShowLog = false;
    Testing::LogCapture log;
    Game::InitChannelAndSdk(configuration, false);
    QuorvelFramework::Log::Error("dropped");
    // The result is taken before output is switched on again, so nothing logged afterwards can
    // affect it. The switch is process-wide, and later tests that read the log depend on it being
    // on.
    const bool silent = log.Entries().empty();
    Engine::Log::SetConfiguredOutput(true);
    EXPECT_TRUE(silent);
}

// No frame is run: the artwork is chosen when the component is added. Where these tests run, that
// is the IOS child, and the other one is switched off.
TEST_F(HubTest, SplashShowsThisPlatformsArtworkUntilHidden) {
    Skarden::SplashComponent* splash = AddSplash();
    EXPECT_TRUE(splash->IsShown());
    EXPECT_FALSE(splash->Owner().Find("Android")->ActiveSelf());
    EXPECT_TRUE(splash->Owner().Find("IOS")->ActiveSelf());
    splash->HideSplash();
    EXPECT_FALSE(splash->IsShown());
}

TEST_F(HubTest, SplashWithoutArtworkNamesWhatIsMissing) {
    Testing::LogCapture log;
    scene.CreateObject("Splash")->AddComponent<Skarden::SplashComponent>();
    // Each missing child has its own error, in this order, and the whole list is compared, so a
    // further error would fail the test.
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{"SplashComponent on 'Splash': there is no child 'Android'.",
                                        "SplashComponent on 'Splash': there is no child 'IOS'."}));
}

}  // namespace

namespace {

// The language chosen at launch from the environment's locale, the supported list, the
// component's flag and the command line's wish.
TEST(HubLanguage, IsChosenFromTheSystemWhenSupportedAndAllowedElseTheDefault) {
    using QuorvelFramework::Runtime::Language;
    // An empty asked means that the command line named no language.
    struct Case {
        const char* locale;
        std::vector<Language> supported;
        bool useSystem;
        std::optional<Language> asked;
        Language expected;
    };
    // The Brazilian locale is unsupported in its row and falls back to the default, though the
    // list there holds English alone. With the system flag off, en_GB gives the default even where
    // English is supported. A supported wish beats the locale, as in the "C" row; an unsupported
    // one is dropped and the locale decides, as in the last row.
    const Case cases[] = {
        {"pt_PT.UTF-8", {Language::PortuguesePortugal}, true, {}, Language::PortuguesePortugal},
        {"pt_BR.UTF-8", {Language::English}, true, {}, Language::ChineseSimplified},
        {"zh.UTF-8",
         {Language::ChineseSimplified, Language::English},
         true,
         {},
         Language::ChineseSimplified},
        {"en_GB.UTF-8",
         {Language::ChineseSimplified, Language::English},
         true,
         {},
         Language::English},
        {"en_GB.UTF-8",
         {Language::ChineseSimplified, Language::English},
         false,
         {},
         Language::ChineseSimplified},
        {"C",
         {Language::ChineseSimplified, Language::English},
         true,
         Language::English,
         Language::English},
        {"en_US", {Language::English}, true, Language::ChineseTraditional, Language::English},
    };
    const char* before = std::getenv("LC_ALL");
    // Copied because setenv may invalidate the text that getenv returned. From here on the pointer
    // is used just to tell whether the variable was set.
    const std::string saved = before != nullptr ? before : "";
    for (const Case& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        Engine::Scene scene;
        scene.MakeCurrent();
        auto* localization = scene.CreateObject("Localization")
                                 ->AddComponent<QuorvelFramework::Runtime::LocalizationComponent>();
        localization->SupportLanguages = c.supported;
        localization->UseSystemLanguageForFirstLaunch = c.useSystem;
        localization->DefaultSupportLanguage = Language::ChineseSimplified;
        scene.CreateObject("Game")->AddComponent<Game>();
        // The wish is static and is read during the frame below, so it is set before the frame and
        // cleared at the end of each round.
        QuorvelFramework::Runtime::LocalizationComponent::SetLaunchLanguage(c.asked);
        Testing::LogCapture log;
        scene.Frame(kFrame);
        EXPECT_EQ(localization->GetLanguage(), c.expected) << c.locale;
        EXPECT_TRUE(log.Contains("Init language settings complete, current language is '" +
                                 std::string(QuorvelFramework::Runtime::LanguageName(c.expected)) +
                                 "'."))
            << c.locale;
        // The complaint is expected exactly when a wish was made and not granted: yes for
        // ChineseTraditional in the last row, no for English in the "C" row.
        EXPECT_EQ(log.Contains("asked for at start is not supported"),
                  c.asked && c.asked != c.expected)
            << c.locale;
        QuorvelFramework::Runtime::LocalizationComponent::SetLaunchLanguage(std::nullopt);
        scene.Clear();
    }
    // A variable that was not set has to be removed, since an empty value is not the same as none.
    if (before != nullptr) {
        setenv("LC_ALL", saved.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

}  // namespace
