// The slider: pointer, drag, keys, bounds and its listeners, headless.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/input/Input.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Slider.hpp"
#include "tests/engine/ui/UiTestScene.hpp"

namespace {

using Engine::Key;
using Engine::UiRect;
using Engine::Ui::Slider;
using Testing::Node;
using Testing::UiScene;

// Builds a node that fills its parent: anchors at opposite corners with zero size. It relies on
// Node putting the rect first among the components.
nlohmann::json Stretched(const std::string& name, std::vector<nlohmann::json> components,
                         std::vector<nlohmann::json> children = {}) {
    nlohmann::json node = Node(name, {0, 0}, {0, 0}, std::move(components), std::move(children));
    node["components"][0]["m_AnchorMin"] = {0, 0};
    node["components"][0]["m_AnchorMax"] = {1, 1};
    return node;
}

// A 400 x 40 track at the centre of a 1280 x 720 canvas (x 440..840, y 340..380), its
// fill and a 20-unit handle; a button below it.
class SliderTest : public ::testing::Test {
  protected:
    // Builds the canvas from JSON, fills in the type and the two references, and leaves the
    // remaining settings to the test. The references are paths from the canvas root, so they must
    // match the node names below.
    Slider& Build(nlohmann::json settings) {
        settings["type"] = "Slider";
        settings["m_FillRect"] = {{"ref", "Volume/FillArea/Fill"}};
        settings["m_HandleRect"] = {{"ref", "Volume/HandleArea/Handle"}};
        nlohmann::json slider =
            Node("Volume", {0, 0}, {400, 40}, {{{"type", "Image"}}, settings},
                 {Stretched("FillArea", {}, {Stretched("Fill", {{{"type", "Image"}}})}),
                  Stretched("HandleArea", {},
                            {Node("Handle", {0, 0}, {20, 0}, {{{"type", "Image"}}})})});
        // Pins the handle to the left edge over the full height of its area: 20 wide from its
        // size, and as tall as the track from its anchors.
        slider["children"][1]["children"][0]["components"][0]["m_AnchorMin"] = {0, 0};
        slider["children"][1]["children"][0]["components"][0]["m_AnchorMax"] = {0, 1};
        nlohmann::json below =
            Node("Below", {0, -200}, {200, 80}, {{{"type", "Image"}}, {{"type", "Button"}}});
        root = ui.Build(Node("Canvas", {0, 0}, {0, 0}, {{{"type", "Canvas"}}}, {slider, below}));
        auto* built = root->Find("Volume")->GetComponent<Slider>();
        // Added after the build, so the configured starting value is not among the values heard.
        built->OnValueChanged().AddListener([this](float value) { heard.push_back(value); });
        // Lays out the rects before a test uses the pointer. The pointer rests at the corner, away
        // from the track.
        ui.Frame({0, 0}, false);
        return *built;
    }
    // Reads the rect from the last layout, so a frame must run after a value change before this
    // shows it.
    float FillWidth() const {
        return root->Find("Volume/FillArea/Fill")->GetComponent<UiRect>()->Rect().Size().x;
    }
    float HandleCenter() const {
        return root->Find("Volume/HandleArea/Handle")->GetComponent<UiRect>()->Rect().Center().x;
    }

    UiScene ui;
    // Null until Build runs, which is how the looping tests know whether there is an earlier
    // canvas to destroy.
    Engine::SceneObject* root = nullptr;
    std::vector<float> heard;
};

TEST_F(SliderTest, AClickSetsTheValueWhereItLandsAndTheFillAndHandleFollow) {
    struct Case {
        const char* name;
        nlohmann::json settings;
        float pixel;
        float value;
    };
    // The track starts at 440 and is 400 wide. Pixel 540 is a quarter along; 552 is 0.28, or 2.8
    // of 10, rounded to 3; 740 is three quarters, or 10 between -20 and 20.
    const Case cases[] = {
        {"a quarter of 0..1", {{"m_MinValue", 0}, {"m_MaxValue", 1}}, 540, 0.25f},
        {"whole numbers round to the nearest",
         {{"m_MaxValue", 10}, {"m_WholeNumbers", true}},
         552,
         3.0f},
        {"offset bounds", {{"m_MinValue", -20}, {"m_MaxValue", 20}}, 740, 10.0f},
    };
    for (const Case& c : cases) {
        heard.clear();
        if (root != nullptr) {
            // The earlier canvas covers the same pixels, so it must go before the next one is
            // built.
            ui.scene.Destroy(root);
        }
        Slider& slider = Build(c.settings);
        ui.Click({c.pixel, 360});
        EXPECT_FLOAT_EQ(slider.Value(), c.value) << c.name;
        // One click gives one notification, though it is both a press and a release.
        EXPECT_EQ(heard, std::vector<float>{c.value}) << c.name;
        // Taken from the slider after rounding: at 3 of 10 the handle sits at 560, not at the
        // clicked 552.
        const float share = slider.NormalizedValue();
        EXPECT_NEAR(FillWidth(), 400.0f * share, 0.01f) << c.name;
        EXPECT_NEAR(HandleCenter(), 440.0f + 400.0f * share, 0.01f) << c.name;
    }
}

TEST_F(SliderTest, DraggingFollowsThePointerStopsAtTheEndsAndIsNotTheGamesPress) {
    Slider& slider = Build({{"m_Value", 0.5}});
    ui.Frame({640, 360}, false);
    // Pressing at the centre gives 0.5, the value already set, so nothing is heard.
    ui.Frame({640, 360}, true);
    // The slider takes the press, so game code asking for pointer input does not see it.
    EXPECT_FALSE(Engine::Input::GetPointerDown());
    for (float x : {680.0f, 740.0f, 1000.0f}) {
        // At y 300 the pointer is off the track (340 to 380), yet the drag goes on because it
        // began on the slider.
        ui.Frame({x, 300}, true);
    }
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f) << "past the right end";
    ui.Frame({300, 300}, true);
    EXPECT_FLOAT_EQ(slider.Value(), 0.0f) << "past the left end";
    ui.Frame({540, 360}, true);
    ui.Frame({540, 360}, false);
    EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
    // Each drag position gives one value, such as (680 - 440) / 400 = 0.6. The press and the
    // release add none, as neither changes the value.
    EXPECT_EQ(heard, (std::vector<float>{0.6f, 0.75f, 1.0f, 0.0f, 0.25f}));
}

TEST_F(SliderTest, ArrowsStepTheSelectedSliderAndUpOrDownLeaveIt) {
    struct Case {
        const char* name;
        nlohmann::json settings;
        std::vector<float> heard;
    };
    // From 0.85 the presses give 0.95, then 1.0 at the bound, then nothing; Left takes it to 0.9.
    // In the whole-number case the second and third presses are both silent.
    const Case cases[] = {
        {"a tenth of the range", {{"m_Value", 0.85}}, {0.95f, 1.0f, 0.9f}},
        {"one whole number",
         {{"m_MinValue", 0}, {"m_MaxValue", 4}, {"m_WholeNumbers", true}, {"m_Value", 3}},
         {4.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        heard.clear();
        if (root != nullptr) {
            ui.scene.Destroy(root);
        }
        Slider& slider = Build(c.settings);
        slider.Select();
        ui.Press(Key::Right);
        ui.Press(Key::Right);
        ui.Press(Key::Right);
        // A plain frame instead of Press, so that the key can be checked while it is still newly
        // down.
        ui.Frame({0, 0}, false, Key::Left);
        EXPECT_FALSE(Engine::Input::GetKeyDown(Key::Left)) << c.name << ": the slider took it";
        ui.Frame({0, 0}, false);
        EXPECT_EQ(ui.Ui().Selected(), &slider) << c.name;
        // Stops the test on a mismatch, since the loop below indexes both lists.
        ASSERT_EQ(heard.size(), c.heard.size()) << c.name;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_NEAR(heard[i], c.heard[i], 1e-5f) << c.name << " change " << i;
        }
        ui.Press(Key::Down);
        EXPECT_EQ(ui.Ui().Selected(), root->Find("Below")->GetComponent<Engine::Ui::Button>())
            << c.name;
    }
}

TEST_F(SliderTest, ValuesStayWithinTheBoundsAndOnlyChangesAreHeard) {
    Slider& slider = Build({{"m_MinValue", 0.5}, {"m_MaxValue", 3.5}, {"m_Value", 9}});
    EXPECT_FLOAT_EQ(slider.Value(), 3.5f) << "a configured value is kept within the bounds";
    // Held to the lower bound and heard as 0.5. The three calls after it change nothing: a repeat,
    // then two values that are not finite and are ignored, so infinity does not become the
    // maximum.
    slider.SetValue(-4.0f);
    slider.SetValue(0.5f);
    slider.SetValue(std::numeric_limits<float>::quiet_NaN());
    slider.SetValue(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(slider.Value(), 0.5f);
    // 0 is a whole number but lies below the minimum of 0.5, so the value becomes 1, and listeners
    // hear it.
    slider.SetWholeNumbers(true);
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f) << "the nearest whole number inside the bounds";
    slider.SetValue(3.4f);
    EXPECT_FLOAT_EQ(slider.Value(), 3.0f);
    // Given in reverse order, the bounds are swapped: the maximum is 2 and 0 becomes reachable.
    // The value 3 is pulled down to 2 and heard.
    slider.SetBounds(2.0f, 0.0f);
    EXPECT_FLOAT_EQ(slider.MaxValue(), 2.0f);
    EXPECT_FLOAT_EQ(slider.Value(), 2.0f);
    // Changes the value without telling listeners, so the list below ends at 2.
    slider.SetValueWithoutNotify(0.0f);
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1.0f, 3.0f, 2.0f}));
    ui.Frame({0, 0}, false);
    EXPECT_NEAR(FillWidth(), 0.0f, 0.01f);

    slider.SetInteractable(false);
    // On an active slider this click would land three quarters along and change the value; the
    // arrow key would too.
    ui.Click({740, 360});
    slider.Select();
    ui.Press(Key::Right);
    EXPECT_FLOAT_EQ(slider.Value(), 0.0f) << "a slider that is not interactable stays";
}

}  // namespace
