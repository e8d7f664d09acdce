/*
 * Checks a settings component from two sides: the run-time values it hands to the scene's clock
 * and the application, and the keyed settings it keeps in a preferences store. The first two tests
 * build their own scene and application, so they can watch the run settings arrive. The others use
 * a fixture whose component is pointed at a store file in a temporary folder. Sets change the
 * store in memory and Save writes the file, so a restart is played by opening a second store on
 * the same path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/app/Application.hpp"
#include "engine/assets/Template.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/services/ServiceComponents.hpp"
#include "framework/services/SettingComponent.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using QuorvelFramework::Runtime::SettingComponent;

// Kept in the store as JSON text under one key. The macro supplies the conversions both ways, and
// reading needs both members to be present in the text.
struct Profile {
    std::string Name;
    int Level = 0;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Profile, Name, Level)
};

// A settings component on a store of its own in a temporary folder.
class SettingTest : public ::testing::Test {
  protected:
    SettingTest() : store(folder / "preferences.json") {
        setting = scene.CreateObject("Setting")->AddComponent<SettingComponent>();
        // Without this the component would not be reading and writing the store that the tests
        // inspect directly.
        setting->UseStore(store);
    }

    // Order matters: members are destroyed in reverse, so the scene and its component go before
    // the store they use, and the folder goes last.
    Testing::TempDir folder;
    Engine::Preferences store;
    Engine::Scene scene;
    SettingComponent* setting = nullptr;
};

TEST(SettingRunSettings, ConfiguredValuesReachTheEngineWhenCreated) {
    // The template names its component by a string, so the type has to be registered before
    // Instantiate can create it.
    QuorvelFramework::Runtime::RegisterServiceComponents();
    Engine::Scene scene;
    Engine::Application application(scene);
    // Starts at a rate other than the template's 45, so the later check proves that the component
    // changed it.
    application.SetTargetFrameRate(60);
    Engine::Template node("SettingRunSettings", nlohmann::json::parse(R"({
        "name": "Setting",
        "components": [{"type": "SettingComponent", "m_FrameRate": 45, "m_GameSpeed": 0.5,
                        "m_AntiAliasing": 2, "m_ShadowQuality": 1}]})"));
    int problems = 0;
    Engine::SceneObject* object = node.Instantiate(scene, nullptr, problems);
    ASSERT_EQ(problems, 0);
    auto* setting = object->GetComponent<SettingComponent>();
    EXPECT_EQ(application.TargetFrameRate(), 45);
    EXPECT_EQ(scene.GetTime().TimeScale(), 0.5f);
    EXPECT_EQ(setting->AntiAliasing(), 2);
    EXPECT_EQ(setting->ShadowQuality(), SettingComponent::ShadowQualityLevel::HardOnly);
    // The template has no key for this or for the sync count, so both checks are on defaults.
    EXPECT_TRUE(setting->RunInBackground());
    EXPECT_EQ(application.GetRunSettings().antiAliasing, 2);
    EXPECT_EQ(application.GetRunSettings().shadowQuality, 1);
    EXPECT_FALSE(application.GetRunSettings().verticalSync) << "a sync count of 0 is no sync";
}

TEST(SettingRunSettings, EveryWindowSettingReachesTheEngineWhenItChanges) {
    Engine::Scene scene;
    Engine::Application application(scene);
    auto* setting = scene.CreateObject("Setting")->AddComponent<SettingComponent>();
    std::vector<Engine::RunSettings> heard;
    // Set after the component exists, so only the changes made below are collected.
    application.SetRunSettingsListener(
        [&heard](const Engine::RunSettings& settings) { heard.push_back(settings); });
    setting->SetRunInBackground(false);
    setting->SetNeverSleep(false);
    setting->SetSyncCount(1);
    setting->SetAntiAliasing(8);
    setting->SetShadowQuality(SettingComponent::ShadowQualityLevel::Disable);
    // The same value again changes nothing.
    setting->SetAntiAliasing(8);
    // One call for each of the five setters that changed a value. Each call carries the complete
    // settings, which is why the last one alone shows all five changes.
    ASSERT_EQ(heard.size(), 5u);
    const Engine::RunSettings& last = heard.back();
    EXPECT_FALSE(last.runInBackground);
    EXPECT_FALSE(last.neverSleep);
    EXPECT_TRUE(last.verticalSync);
    EXPECT_EQ(last.antiAliasing, 8);
    EXPECT_EQ(last.shadowQuality, 0);
    EXPECT_EQ(application.GetRunSettings(), last);
}

TEST_F(SettingTest, DefaultsAreThirtyFramesAtNormalSpeed) {
    EXPECT_EQ(setting->FrameRate(), 30);
    EXPECT_TRUE(setting->IsNormalGameSpeed());
    EXPECT_EQ(scene.GetTime().TimeScale(), 1.0f);
}

TEST_F(SettingTest, PauseAndResumeKeepTheSpeedFromBeforeTheFirstPause) {
    // Not 1, so returning to the earlier speed can be told from a reset to normal. The second
    // pause must not remember the current 0 as the speed to return to, or ResumeGame would leave
    // the game stopped.
    setting->SetGameSpeed(2.0f);
    setting->PauseGame();
    setting->PauseGame();
    EXPECT_TRUE(setting->IsGamePaused());
    EXPECT_EQ(scene.GetTime().TimeScale(), 0.0f);
    setting->ResumeGame();
    EXPECT_EQ(setting->GameSpeed(), 2.0f);
    EXPECT_EQ(scene.GetTime().TimeScale(), 2.0f);

    setting->ResumeGame();  // while running: no change
    EXPECT_EQ(setting->GameSpeed(), 2.0f);
    setting->ResetNormalGameSpeed();
    EXPECT_TRUE(setting->IsNormalGameSpeed());
}

TEST_F(SettingTest, SpeedIsNeverBelowZero) {
    // NaN compares false with everything, so a plain "less than zero" test would let it through;
    // it has to end as 0 just like -3.
    for (float speed : {-3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        setting->SetGameSpeed(1.0f);
        setting->SetGameSpeed(speed);
        EXPECT_EQ(setting->GameSpeed(), 0.0f) << speed;
        EXPECT_TRUE(setting->IsGamePaused());
        EXPECT_EQ(scene.GetTime().TimeScale(), 0.0f);
    }
}

TEST_F(SettingTest, AbsentKeysYieldTheDefaults) {
    EXPECT_FALSE(setting->GetBool("Setting.Vibration"));
    EXPECT_TRUE(setting->GetBool("Setting.Vibration", true));
    EXPECT_EQ(setting->GetInt("x"), 0);
    EXPECT_EQ(setting->GetFloat("Setting.MusicVolume", 0.1f), 0.1f);
    EXPECT_EQ(setting->GetString("x"), "");
    EXPECT_EQ(setting->GetString("x", "fallback"), "fallback");
    // The reads of "x" above returned fallbacks without creating the key.
    EXPECT_FALSE(setting->HasSetting("x"));
}

TEST_F(SettingTest, BoolsAreStoredAsIntegersAndAnyNonZeroReadsTrue) {
    setting->SetBool("Setting.Vibration", false);
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(store.GetInt("Setting.Vibration", -1), 0);
    store.SetInt("Setting.Vibration", 7);
    EXPECT_TRUE(setting->GetBool("Setting.Vibration"));
}

TEST_F(SettingTest, SettingsSurviveARestart) {
    setting->SetFloat("Setting.MusicVolume", 0.25f);
    setting->SetBool("Setting.Vibration", false);
    setting->SetInt("Count", -4);
    setting->SetString("Name", "Ada");
    setting->SetObject("Profile", Profile{"Ada", 3});
    ASSERT_TRUE(setting->Save());

    // A second store and scene share only the file with the first, so whatever is read here went
    // through Save.
    Engine::Preferences restarted(folder / "preferences.json");
    Engine::Scene nextRun;
    auto* next = nextRun.CreateObject("Setting")->AddComponent<SettingComponent>();
    next->UseStore(restarted);
    // Where a fallback is given it differs from the saved value, so a lost key cannot pass for a
    // loaded one.
    EXPECT_EQ(next->GetFloat("Setting.MusicVolume", 0.1f), 0.25f);
    EXPECT_FALSE(next->GetBool("Setting.Vibration", true));
    EXPECT_EQ(next->GetInt("Count"), -4);
    EXPECT_EQ(next->GetString("Name"), "Ada");
    auto profile = next->GetObject<Profile>("Profile");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Name, "Ada");
    EXPECT_EQ(profile->Level, 3);
}

TEST_F(SettingTest, SetsStayInMemoryUntilSave) {
    setting->SetInt("Count", 1);
    Engine::Preferences other(folder / "preferences.json");
    EXPECT_FALSE(other.HasKey("Count"));
}

TEST_F(SettingTest, SaveReportsAFileThatCannotBeWritten) {
    // A regular file cannot hold children, so the write below it fails whatever the user's
    // permissions are.
    std::ofstream(folder / "blocker") << "a file where a folder should be";
    Engine::Preferences blocked(folder / "blocker" / "preferences.json");
    setting->UseStore(blocked);
    setting->SetInt("Count", 1);
    Testing::LogCapture log;
    EXPECT_FALSE(setting->Save());
    EXPECT_FALSE(log.Errors().empty());
}

TEST_F(SettingTest, RemovingAllAlsoRemovesKeysWrittenDirectly) {
    store.SetInt("ErrorCount", 3);
    setting->SetInt("Count", 1);
    setting->RemoveSetting("Count");
    EXPECT_FALSE(setting->HasSetting("Count"));
    // The component sees a key it did not write, so its view of what exists comes from the store.
    EXPECT_TRUE(setting->HasSetting("ErrorCount"));
    setting->RemoveAllSettings();
    EXPECT_FALSE(store.HasKey("ErrorCount"));
}

TEST_F(SettingTest, ObjectsWithAndWithoutADefault) {
    const Profile fallback{"Guest", 1};
    EXPECT_EQ(setting->GetObject("Profile", fallback).Name, "Guest");

    Testing::LogCapture log;
    EXPECT_FALSE(setting->GetObject<Profile>("Profile"));  // absent: empty text, not JSON
    setting->SetString("Profile", "{not json");
    EXPECT_EQ(setting->GetObject("Profile", fallback).Name, "Guest");
    // One error for the absent object and one for the text that does not parse; the first fallback
    // read ran before the capture began.
    EXPECT_EQ(log.Errors().size(), 2u);

    setting->SetObject("Profile", Profile{"Ada", 2});
    EXPECT_EQ(setting->GetObject("Profile", fallback).Level, 2);
}

}  // namespace
