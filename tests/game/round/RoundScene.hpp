#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "engine/animation/Animators.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/ScriptedInput.hpp"
#include "engine/physics/PhysicsComponents.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/UiComponents.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/GameComponents.hpp"
#include "game/lobby/LobbyComponents.hpp"
#include "game/round/CarBodyComponents.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/round/RoundComponents.hpp"
#include "game/world/WorldComponents.hpp"
#include "tests/support/TempDir.hpp"

namespace Testing {

// The real main scene in the real frame loop, headless, with a fresh data folder and input
// from a script: the way a round runs in the game, minus the window.
class RoundScene : public ::testing::Test {
  protected:
    static constexpr float kStep = 1.0f / 30.0f;

    RoundScene() {
        Engine::RegisterPhysicsComponents();
        Engine::RegisterRenderComponents();
        Engine::RegisterUiComponents();
        Skarden::RegisterGameComponents();
        Skarden::RegisterLobbyComponents();
        Skarden::RegisterRoundComponents();
        Skarden::RegisterCarBodyComponents();
        Skarden::RegisterWorldComponents();
        Engine::DataFolder::Use(data.Path());
        scene.MakeCurrent();
        scene.AddSystem<Engine::Input>(&input);
        scene.AddSystem<Engine::PhysicsWorld>("bullet");
        Engine::Tweens::Of(scene);
        Engine::Animators::Of(scene);
        scene.AddSystem<Engine::AudioDevice>("null");
        auto main = Engine::Assets::LoadTemplate("Scenes/Main");
        EXPECT_NE(main, nullptr);
        EXPECT_EQ(main->InstantiateScene(scene), 0);
        for (auto* settings : scene.FindComponents<QuorvelFramework::Runtime::SettingComponent>()) {
            settings->UseStore(store);
        }
        central = scene.FindComponents<Skarden::CentralControlComponent>().front();
        car = central->CarControl.Get();
        // The hub and the round owner run their start-up in the first frame.
        Frame();
    }
    ~RoundScene() override { scene.Clear(); }

    void Frame(float step = kStep) { scene.Frame(step); }
    // Run frames until the condition holds; false when it did not within `seconds`.
    bool RunUntil(const std::function<bool()>& condition, float seconds = 120.0f) {
        for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
            if (condition()) {
                return true;
            }
            Frame();
        }
        return condition();
    }
    // Start a round through the lobby's start control and wait for the run-up.
    void StartRound() {
        PressNextFrame(Engine::Key::Enter);
        ASSERT_TRUE(RunUntil([this] { return car->State == Skarden::CarState::FirstAccelerate; }));
    }
    void PressNextFrame(Engine::Key key) {
        const uint64_t next = scene.GetTime().FrameCount() + 1;
        input.Hold(key, next, next + 1);
    }
    // Tap so that the running clock reads exactly `target` in the frame of the tap.
    void TapAt(float target) {
        while (car->RunningTime() + kStep < target) {
            Frame();
        }
        PressNextFrame(Engine::Key::Space);
        Frame(target - car->RunningTime());
    }
    // Tap at `offset` after the opening of the current window.
    void TapInWindow(float offset) { TapAt(*car->WindowOpening() + offset); }

    TempDir data;
    Engine::Preferences store{data / "preferences.json"};
    Engine::ScriptedInput input;
    Engine::Scene scene;
    Skarden::CentralControlComponent* central = nullptr;
    Skarden::CarControl* car = nullptr;
};

}  // namespace Testing
