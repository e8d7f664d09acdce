#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/play/GameSession.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/core/Loom.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/Game.hpp"
#include "game/SplashComponent.hpp"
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
    ASSERT_EQ(settings.size(), 1u);
    settings.front()->UseStore(store);

    Testing::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        scene.Frame(1.0f / 30);
    }
    EXPECT_EQ(Skarden::Game::Setting(), settings.front());
    ASSERT_NE(Skarden::Game::Splash(), nullptr);
    EXPECT_TRUE(Skarden::Game::Splash()->IsShown());
    EXPECT_NE(QuorvelFramework::Runtime::Loom::Current(), nullptr);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(log.Contains("Build 1.0.0 for channel None."));
}

}  // namespace
