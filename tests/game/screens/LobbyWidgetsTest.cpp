// The lobby's small widgets on the real UI system: a button that gives under the finger and a
// shine moved by an animation clip of the game's content.

#include <gtest/gtest.h>

#include "engine/animation/AnimationComponents.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/UiRect.hpp"
#include "game/screens/ScaleButton.hpp"
#include "game/screens/ScreenComponents.hpp"
#include "game/screens/UIShineController.hpp"
#include "tests/engine/ui/UiTestScene.hpp"

namespace {

using Testing::Node;

class LobbyWidgetsTest : public ::testing::Test {
  protected:
    LobbyWidgetsTest() {
        Engine::RegisterAnimationComponents();
        Skarden::RegisterScreenComponents();
    }
    // A canvas over the whole surface with one widget of 200 × 100 units at its centre.
    Engine::SceneObject* Widget(std::vector<nlohmann::json> components) {
        Engine::SceneObject* canvas =
            ui.Build(Node("Canvas", {0, 0}, {0, 0}, {{{"type", "Canvas"}}},
                          {Node("Widget", {0, 0}, {200, 100}, std::move(components))}));
        return canvas != nullptr ? canvas->Find("Widget") : nullptr;
    }
    static float ScaleOf(const Engine::SceneObject& object) {
        return object.GetTransform().LocalScale().x;
    }
    static glm::vec2 SizeOf(const Engine::SceneObject& object) {
        return object.GetComponent<Engine::UiRect>()->SizeDelta();
    }

    Testing::UiScene ui;
    const glm::vec2 centre{640.0f, 360.0f};
};

TEST_F(LobbyWidgetsTest, AScaleButtonShrinksWhileHeldAndIsBackToExactlyOneSoonAfterRelease) {
    Engine::SceneObject* button =
        Widget({{{"type", "Image"}}, {{"type", "Button"}}, {{"type", "ScaleButton"}}});
    ASSERT_NE(button, nullptr);
    ui.Frame(centre, false);
    // Held for 0.1 s: at the pressed size.
    for (int i = 0; i < 4; ++i) {
        ui.Frame(centre, true);
    }
    EXPECT_NEAR(ScaleOf(*button), Skarden::ScaleButton::kPressedScale, 1e-4f);
    EXPECT_NEAR(SizeOf(*button).x, 180.0f, 0.01f) << "drawn at its scale";
    EXPECT_NEAR(SizeOf(*button).y, 90.0f, 0.01f);
    // The frame that sees the release starts the way back; two frames of 1/30 s later it is
    // more than 0.05 s on.
    ui.Frame(centre, false);
    ui.Frame(centre, false);
    ui.Frame(centre, false);
    EXPECT_EQ(ScaleOf(*button), 1.0f) << "0.05 s after release";
    EXPECT_EQ(SizeOf(*button), glm::vec2(200.0f, 100.0f));

    // A quick tap turns round halfway down and still ends at exactly 1.
    ui.Frame(centre, true);
    ui.Frame(centre, true);
    ui.Frame(centre, false);
    EXPECT_LT(ScaleOf(*button), 1.0f);
    ui.Frame(centre, false);
    ui.Frame(centre, false);
    EXPECT_EQ(ScaleOf(*button), 1.0f);
    EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(1.0f));
    EXPECT_EQ(SizeOf(*button), glm::vec2(200.0f, 100.0f));
}

TEST_F(LobbyWidgetsTest, AShineControllerHandsItsProgressToTheImagesMaterialEveryFrame) {
    Engine::SceneObject* widget =
        Widget({{{"type", "Image"}, {"m_Material", "UI/Shine"}}, {{"type", "UIShineController"}}});
    ASSERT_NE(widget, nullptr);
    auto* shine = widget->GetComponent<Skarden::UIShineController>();
    auto* image = widget->GetComponent<Engine::Ui::Image>();
    const auto slider = [image] { return image->MaterialValues().GetFloat("_WaveSlider", -1.0f); };
    ui.Frame(centre, false);
    EXPECT_EQ(slider(), 0.0f);
    shine->Progress = 0.3f;
    ui.Frame(centre, false);
    EXPECT_FLOAT_EQ(slider(), 0.3f);
    ui.Frame(centre, false);
    EXPECT_FLOAT_EQ(slider(), 0.3f) << "a still progress leaves the shine where it is";
}

TEST_F(LobbyWidgetsTest, TheLobbysShineClipSweepsOnceAndRestsAtTheFarEdge) {
    Engine::SceneObject* widget =
        Widget({{{"type", "Image"}, {"m_Material", "UI/Shine"}},
                {{"type", "UIShineController"}},
                {{"type", "Animator"}, {"m_Controller", "Animations/Lobby/ShineLoop"}}});
    ASSERT_NE(widget, nullptr);
    auto* image = widget->GetComponent<Engine::Ui::Image>();
    const auto slider = [image] { return image->MaterialValues().GetFloat("_WaveSlider", -1.0f); };
    float last = -1.0f;
    bool rose = true;
    // The sweep takes 0.8 s of the loop's 2.5.
    for (int i = 0; i < 24; ++i) {
        ui.Frame(centre, false);
        rose = rose && slider() >= last;
        last = slider();
    }
    EXPECT_TRUE(rose);
    EXPECT_GT(last, 0.9f);
    for (int i = 0; i < 24; ++i) {
        ui.Frame(centre, false);
    }
    EXPECT_FLOAT_EQ(slider(), 1.0f) << "rests off the far edge until the loop starts again";
}

}  // namespace
