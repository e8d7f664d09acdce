/*
 * Loads the real main scene into a game session, steps a few frames and checks what the start
 * sequence, the storm and garage light, and the debug lines have become. The tests share one order
 * of setup: components are registered first, the scene is loaded, the settings component gets a
 * store in a temporary folder, and only then do frames run. Folder and store are declared before
 * the session, so they are destroyed after it and outlive the scene that was handed them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/play/GameSession.hpp"
#include "app/play/RoundText.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/render/Light.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Text.hpp"
#include "framework/core/Loom.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/Game.hpp"
#include "game/SplashComponent.hpp"
#include "game/world/EnvironmentComponent.hpp"
#include "game/world/LightComponent.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

// The real main scene, as `skarden --headless` starts it.
TEST(MainScene, LoadsCleanlyAndRunsTheStartSequence) {
    Skarden::RegisterAllComponents();
    Testing::TempDir folder;
    Engine::Preferences store(folder / "preferences.json");
    Skarden::GameSession session;
    Engine::Scene& scene = session.Scene();
    std::string error;
    ASSERT_TRUE(session.Load("Scenes/Main", error)) << error;
    auto settings = scene.FindComponents<QuorvelFramework::Runtime::SettingComponent>();
    // The exact count also guards front() below, which is undefined on an empty vector.
    ASSERT_EQ(settings.size(), 1u);
    settings.front()->UseStore(store);

    // Created after the load and before the first frame, so the lines checked below come from the
    // start sequence.
    Testing::LogCapture log;
    // Three frames are a tenth of a second of game time, and the splash must still be up by then.
    for (int i = 0; i < 3; ++i) {
        scene.Frame(1.0f / 30);
    }
    EXPECT_EQ(Skarden::Game::Setting(), settings.front());
    ASSERT_NE(Skarden::Game::Splash(), nullptr);
    EXPECT_TRUE(Skarden::Game::Splash()->IsShown());
    EXPECT_NE(QuorvelFramework::Runtime::Loom::Current(), nullptr);
    EXPECT_TRUE(log.Errors().empty());
    // A desktop build serves its videos from the simulated network, as the mediation channel.
    EXPECT_TRUE(log.Contains("Build 1.0.0 for channel AndroidDomestic."));
    EXPECT_TRUE(log.Contains("Game slot 'Ads' filled."));
    EXPECT_TRUE(log.Contains("Game slot 'Channel' filled."));
}

TEST(MainScene, TheStormSoundsAtTheEffectsVolumeAndTheGarageLightWaitsSwitchedOff) {
    Skarden::RegisterAllComponents();
    Testing::TempDir folder;
    Engine::Preferences store(folder / "preferences.json");
    Skarden::GameSession session;
    Engine::Scene& scene = session.Scene();
    std::string error;
    ASSERT_TRUE(session.Load("Scenes/Main", error)) << error;
    scene.FindComponents<QuorvelFramework::Runtime::SettingComponent>().front()->UseStore(store);
    for (int i = 0; i < 3; ++i) {
        scene.Frame(1.0f / 30);
    }
    auto environments = scene.FindComponents<Skarden::EnvironmentComponent>();
    ASSERT_EQ(environments.size(), 1u);
    Skarden::EnvironmentComponent& environment = *environments.front();
    Engine::AudioSource* thunder = environment.Thunder.Get();
    ASSERT_NE(thunder, nullptr);
    ASSERT_NE(thunder->Clip(), nullptr) << "the storm's loop is built with the game";
    EXPECT_FALSE(thunder->Enabled());
    // The volume is set while the source is still disabled, so it has to reach a silent source
    // too.
    Skarden::Game::Audio()->SetVolume(QuorvelFramework::Runtime::SoundModuleType::Sound, 0.3f);
    EXPECT_FLOAT_EQ(thunder->Volume(), 0.3f);
    environment.SetWeather(Skarden::WeatherType::Thunderstorm);
    EXPECT_TRUE(thunder->Enabled());
    // Going from storm to rain shows that leaving the storm switches the loop off, not just that
    // it starts off.
    environment.SetWeather(Skarden::WeatherType::Rain);
    EXPECT_FALSE(thunder->Enabled());

    auto lights = scene.FindComponents<Skarden::LightComponent>();
    ASSERT_EQ(lights.size(), 1u);
    const Engine::Light* garage = lights.front()->CarLight.Get();
    ASSERT_NE(garage, nullptr);
    EXPECT_FALSE(garage->Owner().ActiveSelf());
    EXPECT_EQ(garage->Type(), Engine::LightType::Spot);
}

// The debug lines of the round sit over the garage's Back button: a player's window has none,
// the launch's debug flag brings them back.
TEST(MainScene, TheDebugRoundLinesShowOnlyWhenAskedFor) {
    // Everything is built anew in each pass, so nothing from the hidden case carries over into the
    // shown one.
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for" : "a player's window");
        Skarden::RegisterAllComponents();
        Testing::TempDir folder;
        Engine::Preferences store(folder / "preferences.json");
        Skarden::GameSession session;
        Engine::Scene& scene = session.Scene();
        // The system joins the scene before the load and takes the flag that decides whether the
        // lines show.
        scene.AddSystem<Skarden::RoundText>(asked);
        std::string error;
        ASSERT_TRUE(session.Load("Scenes/Main", error)) << error;
        scene.FindComponents<QuorvelFramework::Runtime::SettingComponent>().front()->UseStore(
            store);
        for (int i = 0; i < 30; ++i) {
            scene.Frame(1.0f / 30);
        }
        // The canvas has to exist in both passes; only its lines depend on the flag.
        Engine::SceneObject* lines = scene.FindObject("DebugCanvas", true);
        ASSERT_NE(lines, nullptr);
        for (const char* name : {"SafeArea/Round", "SafeArea/Hint"}) {
            Engine::SceneObject* line = lines->Find(name);
            ASSERT_NE(line, nullptr) << name;
            EXPECT_EQ(line->ActiveInHierarchy(), asked) << name;
        }
        const auto* round = lines->Find("SafeArea/Round")->GetComponent<Engine::Ui::Text>();
        ASSERT_NE(round, nullptr);
        // With asked false the text must be empty, with asked true it must hold something.
        EXPECT_EQ(round->GetText().empty(), !asked);
    }
}

}  // namespace
