// The settings panel in the real main scene, worked by a scripted pointer: every change applies
// at once and is there again after a restart.

#include <gtest/gtest.h>

#include "engine/app/Application.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Toggle.hpp"
#include "framework/services/AudioComponent.hpp"
#include "framework/services/DeviceComponent.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/screens/Setting.hpp"
#include "tests/game/screens/ScreenScene.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using QuorvelFramework::Runtime::AudioComponent;
using QuorvelFramework::Runtime::DeviceComponent;
using QuorvelFramework::Runtime::Language;
using QuorvelFramework::Runtime::LocalizationComponent;
using QuorvelFramework::Runtime::SettingComponent;
using QuorvelFramework::Runtime::SoundModuleType;

// Drives the settings panel through the scripted pointer and reads the outcome from the framework
// services. The helpers that take a path go through the panel pointer, so Open() has to come
// before them, and again after a Restart(), which destroys the scene the pointer leads into.
class SettingTest : public Testing::ScreenScene {
  protected:
    // The panel opened, and shown once the frame has run.
    void Open() {
        panel = OpenPanel("UIPrefab/Setting");
        // Until a frame has run after the backdrop was switched on, the controls need not show the
        // stored values yet.
        Frame();
    }
    Engine::SceneObject* Find(const char* path) { return panel->Find(path); }
    bool IsOn(const char* path) { return Find(path)->GetComponent<Engine::Ui::Toggle>()->IsOn(); }
    float SliderValue(const char* path) {
        return Find(path)->GetComponent<Engine::Ui::Slider>()->Value();
    }
    // Looks the component up anew at each call and keeps no pointer, so it stays usable after
    // Restart(). The scene must hold one, since front() is taken without a check.
    template <class T>
    T* Service() {
        return Scene().FindComponents<T>().front();
    }
    float Volume(SoundModuleType type) { return Service<AudioComponent>()->Volume(type); }
    Language CurrentLanguage() { return Service<LocalizationComponent>()->GetLanguage(); }

    Engine::SceneObject* panel = nullptr;
};

TEST_F(SettingTest, OpeningShowsTheValuesInForce) {
    Open();
    EXPECT_TRUE(IsOn("Window/Vibrate"));
    EXPECT_FLOAT_EQ(SliderValue("Window/MusicRow/Music"), 0.1f);
    EXPECT_FLOAT_EQ(SliderValue("Window/SoundRow/Sound"), 1.0f);
    // The main scene's run settings: 30 frames a second, no vertical sync, anti-aliasing,
    // every shadow, running in the background; the ghost on.
    EXPECT_FALSE(IsOn("Window/HighFrameRate"));
    EXPECT_FALSE(IsOn("Window/VerticalSync"));
    EXPECT_TRUE(IsOn("Window/AntiAliasing"));
    EXPECT_TRUE(IsOn("Window/Shadows"));
    EXPECT_TRUE(IsOn("Window/RunInBackground"));
    EXPECT_TRUE(IsOn("Window/Ghost"));
    // A panel that wrote a setting while filling its controls would turn a default into a stored
    // choice; the absent key shows that opening is read-only.
    EXPECT_FALSE(Service<SettingComponent>()->HasSetting("Setting.FrameRate"))
        << "showing the values stores nothing new";
}

TEST_F(SettingTest, EveryChangeAppliesAtOnceAndSurvivesARestart) {
    Open();
    const Language before = CurrentLanguage();
    Click(Find("Window/Vibrate"));
    // The click's share of the slider's background width becomes the volume: 0.5 gives about 0.5
    // and, on the next line, 0.25 gives about 0.25. The 0.05 tolerance below leaves room for the
    // mapping from pixels to values.
    Click(Find("Window/MusicRow/Music/Background"), {0.5f, 0.5f});
    Click(Find("Window/SoundRow/Sound/Background"), {0.25f, 0.5f});
    Click(Find("Window/Language"));
    Click(Find("Window/HighFrameRate"));
    Click(Find("Window/VerticalSync"));
    Click(Find("Window/AntiAliasing"));
    Click(Find("Window/Shadows"));
    Click(Find("Window/RunInBackground"));
    Click(Find("Window/Ghost"));

    // Reads services and never the panel, so the same checks serve both before the restart and
    // after it, when the old panel is gone.
    auto expectChanged = [&](const char* when) {
        EXPECT_FALSE(Service<DeviceComponent>()->VibrationEnabled()) << when;
        EXPECT_NEAR(Volume(SoundModuleType::Music), 0.5f, 0.05f) << when;
        EXPECT_NEAR(Volume(SoundModuleType::Sound), 0.25f, 0.05f) << when;
        // The one sound slider sets two modules, hence exact equality between them here.
        EXPECT_EQ(Volume(SoundModuleType::UISound), Volume(SoundModuleType::Sound)) << when;
        EXPECT_NE(CurrentLanguage(), before) << when;
        const SettingComponent* run = Service<SettingComponent>();
        EXPECT_EQ(run->FrameRate(), Skarden::Setting::kHighFrameRate) << when;
        EXPECT_EQ(Engine::Application::Current()->TargetFrameRate(),
                  Skarden::Setting::kHighFrameRate)
            << when;
        EXPECT_EQ(run->SyncCount(), 1) << when;
        EXPECT_EQ(run->AntiAliasing(), 0) << when;
        EXPECT_EQ(run->ShadowQuality(), SettingComponent::ShadowQualityLevel::Disable) << when;
        EXPECT_FALSE(run->RunInBackground()) << when;
        // The default passed is true, so a false can come only from a stored value.
        EXPECT_FALSE(run->GetBool("Setting.Ghost", true)) << when;
    };
    expectChanged("at once");
    const Language chosen = CurrentLanguage();
    // The click lands only near 0.25, so the exact value is kept to prove that the restart brings
    // back the same number and not just a close one.
    const float sound = Volume(SoundModuleType::Sound);

    Restart();
    expectChanged("after a restart");
    EXPECT_EQ(CurrentLanguage(), chosen);
    Open();
    EXPECT_FALSE(IsOn("Window/Vibrate"));
    EXPECT_FLOAT_EQ(SliderValue("Window/SoundRow/Sound"), sound);
    EXPECT_TRUE(IsOn("Window/HighFrameRate"));
    EXPECT_FALSE(IsOn("Window/Shadows"));
    EXPECT_FALSE(IsOn("Window/Ghost"));
}

TEST_F(SettingTest, TurningVibrationOnGivesOneSampleAndTurningItOffNone) {
    Open();
    // Started after the panel is open, so nothing logged while opening can be taken for feedback.
    Testing::LogCapture log;
    Click(Find("Window/Vibrate"));
    // Vibration is on at first, so this first click turns it off. The check has to come before the
    // second click, because the capture goes on collecting.
    EXPECT_FALSE(log.Contains("Vibrate")) << "switching off gives no feedback";
    Click(Find("Window/Vibrate"));
    EXPECT_TRUE(log.Contains("Vibrate 100 ms."));
    EXPECT_TRUE(Service<DeviceComponent>()->VibrationEnabled());
}

TEST_F(SettingTest, ConfirmStoresTheControlsAndClosesThePanel) {
    Open();
    // Emptying the store first means that the values found below were written by Confirm and not
    // by an earlier step.
    Service<SettingComponent>()->RemoveAllSettings();
    Click(Find("Window/Confirm"));
    // The panel closes by switching off the backdrop it was opened in, which is its parent.
    EXPECT_FALSE(panel->Parent()->ActiveSelf());
    const SettingComponent* stored = Service<SettingComponent>();
    EXPECT_TRUE(stored->GetBool("Setting.Vibration"));
    EXPECT_FLOAT_EQ(stored->GetFloat("Setting.MusicVolume"), 0.1f);
    EXPECT_FLOAT_EQ(stored->GetFloat("Setting.SoundVolume"), 1.0f);
}

TEST_F(SettingTest, ExitSavesTheRecordAndQuits) {
    Open();
    // Changed in memory alone; it can outlast the restart only if Exit writes the record to the
    // data folder.
    central->UserData.Coin = 4321;
    Click(Find("Window/Exit"));
    // Asked before Restart(), which destroys the session that was told to quit.
    EXPECT_TRUE(Engine::Application::Current()->QuitRequested());
    Restart();
    // Start() has pointed central at the new scene's component, so this reads the loaded record.
    EXPECT_EQ(central->UserData.Coin, 4321);
}

}  // namespace
