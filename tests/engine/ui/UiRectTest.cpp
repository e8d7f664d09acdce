/*
 * Checks how a UiRect turns anchors, pivot, anchored position and size delta into an area in
 * canvas space, with y up. The fixture holds an 800 x 600 root, under which the tests hang
 * children and compare the resolved corners with numbers worked out by hand. The last test builds
 * its tree from JSON instead, which covers the field names content uses.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/Template.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/UiComponents.hpp"
#include "engine/ui/UiRect.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::UiArea;
using Engine::UiRect;

// The checks are non-fatal, so one wrong edge does not hide the others.
void ExpectArea(const UiArea& actual, const UiArea& expected) {
    EXPECT_FLOAT_EQ(actual.min.x, expected.min.x);
    EXPECT_FLOAT_EQ(actual.min.y, expected.min.y);
    EXPECT_FLOAT_EQ(actual.max.x, expected.max.x);
    EXPECT_FLOAT_EQ(actual.max.y, expected.max.y);
}

// An 800 x 600 canvas root with its lower-left corner at the origin.
class UiRectTest : public ::testing::Test {
  protected:
    // The area is laid out around the pivot, so pivot (0, 0) makes it run from (0, 0) to (800,
    // 600).
    UiRectTest() {
        root->SetPivot({0.0f, 0.0f});
        root->SetSizeDelta({800.0f, 600.0f});
    }
    UiRect* Child(Engine::SceneObject* parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                  glm::vec2 pivot, glm::vec2 position, glm::vec2 sizeDelta) {
        auto* rect = scene.CreateObject("Child", parent)->AddComponent<UiRect>();
        rect->SetAnchorMin(anchorMin);
        rect->SetAnchorMax(anchorMax);
        rect->SetPivot(pivot);
        rect->SetAnchoredPosition(position);
        rect->SetSizeDelta(sizeDelta);
        return rect;
    }

    // Declaration order matters here: canvas is created in scene, and root is added to canvas.
    Engine::Scene scene;
    Engine::SceneObject* canvas = scene.CreateObject("Canvas");
    UiRect* root = canvas->AddComponent<UiRect>();
};

TEST_F(UiRectTest, ResolvesPointAndStretchedAnchorsAroundThePivot) {
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        UiArea expected;
    };
    // The size is the anchor span plus the size delta; the pivot sits at the anchor reference plus
    // the position. For the top bar that is 800 - 40 = 760 by 120 around pivot point (400, 590),
    // so x runs 20..780 and y 470..590.
    const Case cases[] = {
        {"centred point",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 20},
         {100, 50},
         {{360, 295}, {460, 345}}},
        {"top-left point", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {100, 40}, {{20, 530}, {120, 570}}},
        {"full stretch with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -20},
         {{20, 10}, {780, 590}}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-40, 120}, {{20, 470}, {780, 590}}},
        // Between split anchors the reference point follows the pivot.
        {"right-pivoted row",
         {0, 0.5f},
         {1, 0.5f},
         {1, 0.5f},
         {-10, 0},
         {-100, 50},
         {{90, 275}, {790, 325}}},
        {"quarter column", {0.25f, 0}, {0.75f, 1}, {0, 0}, {15, 5}, {0, 0}, {{215, 5}, {615, 605}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UiRect* rect =
            Child(canvas, c.anchorMin, c.anchorMax, c.pivot, c.position, c.sizeDelta);
        ExpectArea(rect->Rect(), c.expected);
    }
}

TEST_F(UiRectTest, NestedRectanglesResolveInCanvasSpace) {
    ExpectArea(root->Rect(), {{0, 0}, {800, 600}});
    // The bar covers (20, 470) to (780, 590), so the badge's lower-right corner lands at (780 - 5,
    // 470 + 5).
    UiRect* bar = Child(canvas, {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-40, 120});
    UiRect* badge = Child(&bar->Owner(), {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {30, 30});
    ExpectArea(badge->Rect(), {{745, 475}, {775, 505}});

    // The child follows when its parent moves or grows.
    bar->SetAnchoredPosition({100, -10});
    // With its pivot on the top edge the bar grows downwards, to (120, 390)..(880, 590).
    bar->SetSizeDelta({-40, 200});
    ExpectArea(badge->Rect(), {{845, 395}, {875, 425}});
}

TEST_F(UiRectTest, SettingOneCornerOffsetKeepsTheOtherCorner) {
    // A full-screen panel whose top edge is pushed down below a notch.
    UiRect* panel = Child(canvas, {0, 0}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    // The offset is measured from the upper anchor corner: 600 - 44 = 556. As the pivot is on the
    // top edge, position and size must both change for the bottom to stay at 0.
    panel->SetOffsetMax({0, -44});
    ExpectArea(panel->Rect(), {{0, 0}, {800, 556}});
    EXPECT_EQ(panel->OffsetMin(), glm::vec2(0, 0));

    panel->SetOffsetMin({10, 20});
    ExpectArea(panel->Rect(), {{10, 20}, {800, 556}});
    EXPECT_EQ(panel->OffsetMax(), glm::vec2(0, -44));
}

TEST(UiRectContent, ContentConfiguresTheFields) {
    Engine::RegisterUiComponents();
    // Capturing starts before the tree is instantiated, so errors logged while fields are read are
    // seen.
    Testing::LogCapture log;
    Engine::Scene scene;
    const Engine::Template hud("Hud", nlohmann::json::parse(R"({"name": "Canvas",
        "components": [{"type": "UiRect", "m_Pivot": [0, 0], "m_SizeDelta": [800, 600]}],
        "children": [{"name": "TopBar", "components": [{"type": "UiRect",
            "m_AnchorMin": [0, 1], "m_AnchorMax": [1, 1], "m_Pivot": [0.5, 1],
            "m_AnchoredPosition": [0, -10], "m_SizeDelta": [-40, 120]}]}]})"));
    Engine::SceneObject* canvas = hud.Instantiate(scene);
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(log.Errors().empty());
    ExpectArea(canvas->Find("TopBar")->GetComponent<UiRect>()->Rect(), {{20, 470}, {780, 590}});
}

}  // namespace
