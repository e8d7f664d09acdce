#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/play/GameSession.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/ScriptedInput.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/UiRect.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/screens/LobbyComponent.hpp"
#include "tests/support/TempDir.hpp"

namespace Testing {

// The real main scene in the real frame loop, built by the program's own session, headless,
// with a fresh data folder, no network and input from a script: the way a round runs in the
// game, minus the window.
class RoundScene : public ::testing::Test {
  protected:
    static constexpr float kStep = 1.0f / 30.0f;

    RoundScene() {
        Skarden::RegisterAllComponents();
        Engine::DataFolder::Use(data.Path());
        std::string error;
        EXPECT_TRUE(session.Load("Scenes/Main", error)) << error;
        for (auto* settings : scene.FindComponents<QuorvelFramework::Runtime::SettingComponent>()) {
            settings->UseStore(store);
        }
        central = scene.FindComponents<Skarden::CentralControlComponent>().front();
        input.SetDriver([this](Engine::InputState& state, const Engine::Time&) {
            state.pointerPosition = pointerAt;
        });
        car = central->CarControl.Get();
        // The hub and the round owner run their start-up in the first frame.
        Frame();
    }

    void Frame(float step = kStep) { session.App().Step(step); }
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
    // Start a round through the lobby's start control (its Enter key) and wait for the run-up;
    // the coins of the last round are taken first, as a player must.
    void StartRound() {
        CollectRewards();
        PressNextFrame(Engine::Key::Enter);
        ASSERT_TRUE(RunUntil([this] { return car->State == Skarden::CarState::FirstAccelerate; }));
    }
    // A tap of the pointer on an object's centre: over it, down, up (the release clicks).
    void Click(const Engine::SceneObject* object) {
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->ActiveInHierarchy()) << object->Path();
        const auto* canvas = object->GetComponentInParent<Engine::Ui::Canvas>();
        ASSERT_NE(canvas, nullptr) << object->Path();
        pointerAt = canvas->CanvasToScreen(object->GetComponent<Engine::UiRect>()->Rect().Center());
        const uint64_t next = scene.GetTime().FrameCount() + 1;
        input.HoldPointer(next + 1, next + 2);
        for (int i = 0; i < 3; ++i) {
            Frame();
        }
    }
    // Take the coins of every reward panel on screen with its Receive button.
    void CollectRewards() {
        Skarden::LobbyComponent* lobby = Skarden::LobbyComponent::Current();
        // Cars just won are put away first, one panel after another, as a player must.
        for (int won = 0; won < 20 && lobby->NewCarPanel->ActiveInHierarchy(); ++won) {
            Click(lobby->NewCarPanel->Find("Close"));
        }
        for (const auto* dialog : {&lobby->ResultDialog, &lobby->OfflineEarnDialog}) {
            if (dialog->Get()->ActiveInHierarchy()) {
                Click(dialog->Get()->Find("Receive"));
            }
        }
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
    Skarden::GameSession session{
        Skarden::Backends{.physics = "bullet", .audio = "null", .http = "null"}};
    Engine::Scene& scene = session.Scene();
    Engine::ScriptedInput& input = session.Input();
    Skarden::CentralControlComponent* central = nullptr;
    Skarden::CarControl* car = nullptr;
    // Where the pointer is, in pixels from the top-left corner.
    glm::vec2 pointerAt{0.0f};
};

}  // namespace Testing
