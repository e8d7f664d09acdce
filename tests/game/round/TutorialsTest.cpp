/*
 * Coaches a new player's first round and checks the overlay at its three taps. A helper runs
 * frames until the car reports its hint, checks which hint and arrow are visible, then presses
 * Space and expects the overlay to go. Each tap needs the car in the state the tap before left it
 * in, so their order is fixed. The second test stops at the second hint to measure the mask and
 * the arrow.
 */
#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/UiRect.hpp"
#include "game/Game.hpp"
#include "game/round/CarStateHud.hpp"
#include "game/round/HUDComponent.hpp"
#include "game/round/Tutorials.hpp"
#include "tests/game/round/RoundScene.hpp"

namespace {

using Skarden::CarState;

// The coached first round in the main scene, as a new player meets it.
class TutorialsTest : public Testing::RoundScene {
  protected:
    // Gives null without a HUD; callers dereference the result, so their paths must exist.
    Engine::SceneObject* Hud(std::string_view path) {
        Engine::SceneObject* hud = scene.FindObject("HUD", true);
        return hud != nullptr ? hud->Find(path) : nullptr;
    }
    // Wait for the hint of the current tap, check it, and tap once it may be accepted.
    void CoachedTap(CarState state, std::string_view hint, bool arrow) {
        SCOPED_TRACE(std::string(hint));
        ASSERT_EQ(car->State, state);
        ASSERT_TRUE(RunUntil([this] { return car->TutorialShown(); }));
        EXPECT_TRUE(overlay->Owner().ActiveSelf());
        // The hint must be one of these names, as it is matched against each: one active, the
        // other two hidden.
        for (const char* name : {"FirstAccelerate", "SecondAccelerate", "Jump"}) {
            EXPECT_EQ(Hud(std::string("Tutorials/") + name)->ActiveSelf(), hint == name) << name;
        }
        EXPECT_EQ(Hud("Tutorials/Arrow")->ActiveSelf(), arrow);
        for (int i = 0; i < 18; ++i) {
            Frame();
        }
        // The press only arrives with the next frame, so one has to run before the overlay is
        // checked.
        PressNextFrame(Engine::Key::Space);
        Frame();
        EXPECT_FALSE(overlay->Owner().ActiveSelf());
    }

    Skarden::Tutorials* overlay = scene.FindComponents<Skarden::Tutorials>(true).front();
};

TEST_F(TutorialsTest, EachCoachedTapShowsItsHintAndTheOverlayGoesWithTheTap) {
    EXPECT_EQ(Skarden::Game::Tutorials(), overlay);
    EXPECT_FALSE(overlay->Owner().ActiveSelf());
    central->UserData.TutorialDone = false;
    StartRound();
    CoachedTap(CarState::FirstAccelerate, "FirstAccelerate", false);
    EXPECT_EQ(overlay->CircleWidth(), 0.0f);
    CoachedTap(CarState::SecondAccelerate, "SecondAccelerate", true);
    CoachedTap(CarState::Jump, "Jump", true);
    EXPECT_EQ(overlay->CircleWidth(), 0.0f);
    EXPECT_EQ(car->State, CarState::Flying);
    EXPECT_TRUE(central->UserData.TutorialDone);
}

TEST_F(TutorialsTest, TheSecondHintOpensTheMaskOnTheRingAndTheArrowBouncesWhileFrozen) {
    central->UserData.TutorialDone = false;
    StartRound();
    CoachedTap(CarState::FirstAccelerate, "FirstAccelerate", false);
    ASSERT_TRUE(RunUntil([this] { return car->TutorialShown(); }));
    ASSERT_EQ(car->State, CarState::SecondAccelerate);
    EXPECT_EQ(scene.GetTime().TimeScale(), 0.0f);

    auto* hud = scene.FindComponents<Skarden::HUDComponent>().front();
    const float scale = hud->Canvas()->ScaleFactor();
    EXPECT_FLOAT_EQ(overlay->CircleWidth(), scale * Skarden::Tutorials::kHoleRadius);
    const auto* carHud = dynamic_cast<Skarden::CarStateHud*>(Skarden::Game::CarStateHud());
    const glm::vec2 ring = carHud->ClickRingScreenPoint();
    EXPECT_FLOAT_EQ(overlay->CircleScreenPos().x, ring.x);
    // The two measure y from opposite edges: with an origin of 1080, a ring at 300 belongs at 780.
    EXPECT_FLOAT_EQ(overlay->CircleScreenPos().y, hud->Canvas()->PixelOrigin().y - ring.y);

    auto* arrow = Hud("Tutorials/Arrow")->GetComponent<Engine::UiRect>();
    // Pixels become canvas units: 600 at scale 2 is 300, plus the gap.
    const float start = ring.x / scale + Skarden::Tutorials::kArrowGap;
    float least = arrow->AnchoredPosition().x;
    for (int i = 0; i < 10; ++i) {
        Frame();
        least = std::min(least, arrow->AnchoredPosition().x);
    }
    // Time still stands, so the bounce cannot depend on scaled time.
    EXPECT_EQ(scene.GetTime().TimeScale(), 0.0f);
    EXPECT_LT(least, start - 10.0f);
    EXPECT_GE(least, start - 100.0f - 1e-3f);
}

}  // namespace
