// Layout, pointer routing and key focus of the UI system, headless.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/input/Input.hpp"
#include "engine/render/RenderBackend.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/ScrollView.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "engine/ui/UiEvent.hpp"
#include "tests/engine/ui/UiTestScene.hpp"

namespace {

using Engine::Key;
using Engine::UiArea;
using Engine::UiRect;
using Engine::Ui::Button;
using Engine::Ui::Canvas;
using Engine::Ui::CanvasGroup;
using Engine::Ui::Toggle;
using Engine::Ui::UiEvent;
using Testing::Node;
using Testing::UiScene;

// Builds a canvas that scales with the surface: 1 at 1280 x 720 and 1.5 at 1920 x 1080. Node puts
// the rectangle first in the components, so the Canvas is component 1, which tests rely on when
// they edit the JSON.
nlohmann::json ScaledCanvas(std::vector<nlohmann::json> children) {
    return Node("Canvas", {0, 0}, {0, 0},
                {{{"type", "Canvas"},
                  {"m_ScaleMode", 1},
                  {"m_ReferenceResolution", {1280, 720}},
                  {"m_MatchWidthOrHeight", 0.5}}},
                std::move(children));
}

// A pixel rectangle (x, y of the top-left corner, width, height) of a rect on a canvas.
glm::vec4 Pixels(const UiRect& rect, const Canvas& canvas) {
    // Canvas units grow upwards and pixels downwards, so the top edge comes from max.y and is
    // subtracted. With the origin at pixel (640, 360) and scale 1, an area from (530, 300) to
    // (630, 350) becomes (1170, 10, 100, 50).
    const UiArea area = rect.Rect();
    const float scale = canvas.ScaleFactor();
    const glm::vec2 origin = canvas.PixelOrigin();
    return {origin.x + area.min.x * scale, origin.y - area.max.y * scale, area.Size().x * scale,
            area.Size().y * scale};
}

TEST(UiLayout, AnchorsFollowTheScreenSizeAndTheSafeArea) {
    struct Case {
        const char* name;
        glm::ivec2 surface;
        glm::vec4 safeArea;  // pixels; zero size: the whole surface
        float scale;
        glm::vec4 corner;  // the 100 x 50 box pinned 10 units inside the top-right corner
        glm::vec4 panel;   // stretched over the safe area
    };
    // At scale 1.5 the corner box starts at 1920 - (10 + 100) * 1.5 = 1755, 15 pixels down. The
    // last case has 90 pixels cut off on the left and 60 below; the corner box stays where it was,
    // because only the panel has a SafeArea component.
    const Case cases[] = {
        {"reference size", {1280, 720}, {0, 0, 0, 0}, 1.0f, {1170, 10, 100, 50}, {0, 0, 1280, 720}},
        {"one and a half",
         {1920, 1080},
         {0, 0, 0, 0},
         1.5f,
         {1755, 15, 150, 75},
         {0, 0, 1920, 1080}},
        {"notch on the left and a bar below",
         {1920, 1080},
         {90, 0, 1830, 1020},
         1.5f,
         {1755, 15, 150, 75},
         {90, 0, 1830, 1020}},
    };
    for (const Case& c : cases) {
        // A new scene for each case, because the surface size is given when it is built and a safe
        // area set earlier must not carry over.
        UiScene ui(c.surface);
        if (c.safeArea.z > 0.0f) {
            ui.Ui().SetSafeArea(c.safeArea);
        }
        nlohmann::json corner = Node("Corner", {-10, -10}, {100, 50});
        // Component 0 is the rectangle written by Node. With both anchors and the pivot at (1, 1),
        // the position of (-10, -10) is the gap between the parent's top-right corner and the
        // box's own.
        corner["components"][0]["m_AnchorMin"] = {1, 1};
        corner["components"][0]["m_AnchorMax"] = {1, 1};
        corner["components"][0]["m_Pivot"] = {1, 1};
        nlohmann::json panel = Node("Panel", {0, 0}, {0, 0}, {{{"type", "SafeArea"}}});
        Engine::SceneObject* root = ui.Build(ScaledCanvas({corner, panel}));
        // The rectangles are read only after a frame has laid them out for this surface.
        ui.Frame({0, 0}, false);
        const auto& canvas = *root->GetComponent<Canvas>();
        EXPECT_FLOAT_EQ(canvas.ScaleFactor(), c.scale) << c.name;
        const glm::vec4 cornerPixels =
            Pixels(*root->Find("Corner")->GetComponent<UiRect>(), canvas);
        const glm::vec4 panelPixels = Pixels(*root->Find("Panel")->GetComponent<UiRect>(), canvas);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(cornerPixels[i], c.corner[i], 0.01f) << c.name << " corner " << i;
            EXPECT_NEAR(panelPixels[i], c.panel[i], 0.01f) << c.name << " panel " << i;
        }
    }
}

// Shows an object in its first per-frame step, as a panel opened by game code is.
class ShowsInItsFrame final : public Engine::Component {
  public:
    // Not owned. It is cleared after use, so the object is shown once and later frames do nothing.
    Engine::SceneObject* shown = nullptr;

  private:
    void OnFrame() override {
        if (shown != nullptr) {
            shown->SetActive(true);
            shown = nullptr;
        }
    }
};

// What is laid out by the time a frame ends (read between frames, as the built-in player reads
// where a button is) includes what the frame's own steps changed, drawn or not.
TEST(UiLayout, AtTheFramesEndARowHoldsWhatTheFrameShowed) {
    // The same result is wanted from a backend that counts frames and from one that skips them, so
    // layout cannot depend on something being drawn.
    for (const auto frames : {Engine::NullFrames::Counted, Engine::NullFrames::Skipped}) {
        SCOPED_TRACE(frames == Engine::NullFrames::Skipped ? "no window" : "drawn");
        UiScene ui;
        Engine::Renderer::Of(ui.scene).SetBackend(
            Engine::CreateNullRenderBackend({1280, 720}, frames));
        nlohmann::json row = Node("Row", {0, 0}, {300, 40},
                                  {{{"type", "HorizontalLayoutGroup"},
                                    {"m_Spacing", 10},
                                    {"m_ChildForceExpandWidth", true}}},
                                  {Node("A", {0, 0}, {50, 40}), Node("B", {0, 0}, {50, 40})});
        // B starts inactive and takes no share of the row, which leaves A the full 300 units in
        // the first frame.
        row["children"][1]["active"] = false;
        Engine::SceneObject* root = ui.Build(ScaledCanvas({row}));
        ui.Frame({0, 0}, false);
        const UiRect& a = *root->Find("Row/A")->GetComponent<UiRect>();
        const UiRect& b = *root->Find("Row/B")->GetComponent<UiRect>();
        EXPECT_FLOAT_EQ(a.Rect().Size().x, 300.0f);
        // The component shows B during the next frame's own steps, so the row must be laid out
        // again after them and before Frame returns.
        root->AddComponent<ShowsInItsFrame>()->shown = root->Find("Row/B");
        ui.Frame({0, 0}, false);
        // The spacing is taken off first: (300 - 10) / 2 = 145 for each child, and B starts at 145
        // + 10 = 155.
        EXPECT_FLOAT_EQ(a.Rect().Size().x, 145.0f);
        EXPECT_FLOAT_EQ(b.Rect().min.x - a.Rect().min.x, 155.0f);
        EXPECT_FLOAT_EQ(b.Rect().Size().x, 145.0f);
    }
}

// Two overlapping 200 x 100 buttons, B above A; B sits in a group configured per case.
class UiPointerTest : public ::testing::Test {
  protected:
    // The group comes after A among the canvas's children, which puts B above A. An empty array
    // gives a group object without a CanvasGroup.
    void Build(const nlohmann::json& groupOfB) {
        nlohmann::json a =
            Node("A", {0, 0}, {200, 100}, {{{"type", "Image"}}, {{"type", "Button"}}});
        nlohmann::json b =
            Node("B", {100, 0}, {200, 100}, {{{"type", "Image"}}, {{"type", "Button"}}});
        nlohmann::json group = Node("Group", {0, 0}, {1280, 720}, groupOfB, {b});
        root = ui.Build(ScaledCanvas({a, group}));
        // The path doubles as the label in clicks. Capturing the bare pointer is fine because
        // string literals live as long as the program.
        for (const char* name : {"A", "Group/B"}) {
            root->Find(name)->GetComponent<Button>()->OnClick().AddListener(
                [this, name] { clicks.emplace_back(name); });
        }
    }
    // The canvas centre is pixel (640, 360); A spans x 540..740, B 640..840.
    static constexpr glm::vec2 kOverlap{690, 360};
    // Left of pixel 640, where B begins, so A is hit whatever the group says.
    static constexpr glm::vec2 kOnlyA{560, 360};

    UiScene ui;
    Engine::SceneObject* root = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(UiPointerTest, TheTopmostBlockingGraphicTakesTheClick) {
    struct Case {
        const char* name;
        nlohmann::json group;
        std::vector<std::string> expected;
    };
    // The two flags differ in who gets the click: without blocking, the pointer falls through to
    // A; without interaction, B still stops it, and neither button fires.
    const Case cases[] = {
        {"no group", nlohmann::json::array(), {"Group/B"}},
        {"group lets the pointer through",
         {{{"type", "CanvasGroup"}, {"m_BlocksRaycasts", false}}},
         {"A"}},
        {"group not interactable: B catches the pointer and does nothing",
         {{{"type", "CanvasGroup"}, {"m_Interactable", false}}},
         {}},
    };
    for (const Case& c : cases) {
        clicks.clear();
        if (root != nullptr) {
            // The buttons of the previous case would otherwise still lie under the pointer. There
            // is nothing to destroy the first time round.
            ui.scene.Destroy(root);
        }
        Build(c.group);
        ui.Click(kOverlap);
        EXPECT_EQ(clicks, c.expected) << c.name;
    }
}

TEST_F(UiPointerTest, APressOnTheInterfaceIsNotTheGamesAndAPressElsewhereIs) {
    Build(nlohmann::json::array());
    // The pointer first arrives with the button up, so the next frame is a fresh press and not one
    // already held.
    ui.Frame(kOnlyA, false);
    ui.Frame(kOnlyA, true);
    // The press, the hold and the release that follows are all withheld from the game, not just
    // the first frame.
    EXPECT_FALSE(Engine::Input::GetPointerDown());
    EXPECT_FALSE(Engine::Input::GetPointer());
    ui.Frame(kOnlyA, false);
    EXPECT_FALSE(Engine::Input::GetPointerUp());
    // This point lies within the group's rectangle, but the group has no graphic to catch the
    // pointer, so the press goes to the game.
    ui.Frame({10, 10}, false);
    ui.Frame({10, 10}, true);
    EXPECT_TRUE(Engine::Input::GetPointerDown());
    // The one click comes from the press and release on A; the press outside added none.
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
}

TEST_F(UiPointerTest, AClickNeedsTheReleaseOnTheWidgetItBeganOn) {
    Build(nlohmann::json::array());
    ui.Frame(kOnlyA, false);
    ui.Frame(kOnlyA, true);
    // The pointer leaves with the button still down, so the release happens away from A and the
    // click is dropped.
    ui.Frame({10, 10}, true);
    ui.Frame({10, 10}, false);
    EXPECT_TRUE(clicks.empty());
    // Leaving and coming back before the release still clicks.
    ui.Frame(kOnlyA, true);
    ui.Frame({10, 10}, true);
    // What counts is where the pointer is at the release, not whether it stayed on A all the time.
    ui.Frame(kOnlyA, true);
    ui.Frame(kOnlyA, false);
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
}

TEST_F(UiPointerTest, HoverAndPressTintTheButtonAndDisabledDims) {
    Build(nlohmann::json::array());
    // The button shows its state by tinting the Image on its own object, so the test reads the
    // colour there.
    auto* image = root->Find("A")->GetComponent<Engine::Ui::Image>();
    auto* button = root->Find("A")->GetComponent<Button>();
    ui.Frame({10, 10}, false);
    EXPECT_EQ(image->Tint(), glm::vec4(1.0f));
    ui.Frame(kOnlyA, false);
    EXPECT_TRUE(button->Hovered());
    EXPECT_LT(image->Tint().r, 1.0f);
    ui.Frame(kOnlyA, true);
    EXPECT_TRUE(button->Pressed());
    EXPECT_FLOAT_EQ(image->Tint().r, 0.78f);
    // The button is released before it is disabled, so the last check sees the disabled look alone
    // and no press is left over.
    ui.Frame(kOnlyA, false);
    button->SetInteractable(false);
    // A frame is run after the change so that the tint is brought up to date before it is read.
    ui.Frame(kOnlyA, false);
    EXPECT_FLOAT_EQ(image->Tint().a, 0.5f);
}

// Three buttons in a row and one below the middle one.
TEST(UiKeys, ArrowsMoveTheSelectionAndEnterOrSouthPresses) {
    UiScene ui;
    std::vector<std::string> clicks;
    nlohmann::json buttons = nlohmann::json::array();
    // Canvas y grows upwards, so -200 places the last button under the middle one.
    const std::pair<const char*, glm::vec2> places[] = {
        {"Left", {-300, 0}}, {"Middle", {0, 0}}, {"Right", {300, 0}}, {"Below", {0, -200}}};
    for (const auto& [name, position] : places) {
        buttons.push_back(
            Node(name, position, {200, 80}, {{{"type", "Image"}}, {{"type", "Button"}}}));
    }
    Engine::SceneObject* root = ui.Build(ScaledCanvas(buttons));
    for (const auto& [name, position] : places) {
        // Each listener keeps its own copy of the name, which is still there when the click comes
        // after this loop has ended.
        std::string label = name;
        root->Find(name)->GetComponent<Button>()->OnClick().AddListener(
            [&clicks, label] { clicks.push_back(label); });
    }
    ui.Frame({0, 0}, false);
    // Nothing is selected, so Enter is the game's.
    ui.Frame({0, 0}, false, Key::Enter);
    // The interface takes Enter only when there is a widget to press, so here the game still sees
    // it.
    EXPECT_TRUE(Engine::Input::GetKeyDown(Key::Enter));
    ui.Frame({0, 0}, false);
    ui.Press(Key::Right);
    // With nothing selected, the first arrow picks a starting widget and does not move. The
    // following keys then lead from Left to Middle, Below, back to Middle and on to Right.
    EXPECT_EQ(ui.Ui().Selected(), root->Find("Left")->GetComponent<Button>());
    ui.Press(Key::Right);
    ui.Press(Key::Down);
    EXPECT_EQ(ui.Ui().Selected(), root->Find("Below")->GetComponent<Button>());
    ui.Press(Key::Up);
    ui.Press(Key::Right);
    ui.Frame({0, 0}, false, Key::Enter);
    // Now a button is selected, so it takes the key and the game must not act on it too.
    EXPECT_FALSE(Engine::Input::GetKeyDown(Key::Enter));
    ui.Frame({0, 0}, false);
    // A controller's south button arrives as the tap key.
    ui.Frame({0, 0}, false, Key::Space);
    EXPECT_FALSE(Engine::Input::GetKey(Key::Space));
    ui.Frame({0, 0}, false);
    // Enter and Space each pressed the selected button once; moving the selection clicked nothing
    // on the way.
    EXPECT_EQ(clicks, (std::vector<std::string>{"Right", "Right"}));
}

TEST(UiToggle, AGroupKeepsOneOnAndAllowsNoneOnlyWhenAllowed) {
    UiScene ui;
    nlohmann::json toggles = nlohmann::json::array();
    for (int i = 0; i < 2; ++i) {
        // The toggles are centred at x -150 and 150. The second covers pixels 690 to 890, so the
        // clicks at (790, 360) hit its middle. Only toggle 0 starts on.
        toggles.push_back(Node(std::to_string(i), {-150.0f + 300.0f * static_cast<float>(i), 0},
                               {200, 80},
                               {{{"type", "Image"}},
                                {{"type", "Toggle"},
                                 {"m_IsOn", i == 0},
                                 {"m_Group", {{"ref", "Row"}}},
                                 {"m_Graphic", {{"ref", "Row/" + std::to_string(i) + "/Check"}}}}},
                               {Node("Check", {0, 0}, {20, 20}, {{{"type", "Image"}}})}));
    }
    nlohmann::json row = Node("Row", {0, 0}, {1280, 720}, {{{"type", "ToggleGroup"}}}, toggles);
    Engine::SceneObject* root = ui.Build(ScaledCanvas({row}));
    ASSERT_NE(root, nullptr);
    auto* first = root->Find("Row/0")->GetComponent<Toggle>();
    auto* second = root->Find("Row/1")->GetComponent<Toggle>();
    std::vector<bool> heard;
    // Only the second toggle is listened to, so the list at the end shows each real change of it
    // and nothing for a click that was refused.
    second->OnValueChanged().AddListener([&](bool on) { heard.push_back(on); });
    ui.Frame({0, 0}, false);
    EXPECT_TRUE(first->IsOn());
    EXPECT_TRUE(first->CheckGraphic()->Enabled());
    EXPECT_FALSE(second->CheckGraphic()->Enabled());
    // Turning the second on makes the group turn the first off, and each check graphic follows its
    // toggle.
    ui.Click({790, 360});
    EXPECT_FALSE(first->IsOn());
    EXPECT_TRUE(second->IsOn());
    EXPECT_FALSE(first->CheckGraphic()->Enabled());
    ui.Click({790, 360});
    EXPECT_TRUE(second->IsOn()) << "the only toggle on stays on";
    // Both toggles refer to the same group object, so setting this through the second changes the
    // rule for the whole row.
    second->Group()->SetAllowSwitchOff(true);
    ui.Click({790, 360});
    EXPECT_FALSE(second->IsOn());
    // Three clicks but two events: the click that left the toggle on told the listeners nothing.
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

// A listener that changes the listeners, or even ends the event, while it is called: the
// call goes on through the listeners it began with, and the next call hears the new ones.
TEST(UiEventListeners, ACallGoesOnThroughTheListenersItBeganWith) {
    std::vector<std::string> heard;
    UiEvent<int> event;
    event.AddListener([&](int value) {
        heard.push_back("first " + std::to_string(value));
        // The listener removes itself while it runs and then goes on using its captures, so the
        // event has to keep the running callable alive until the call is over.
        event.RemoveAllListeners();
        event.AddListener([&](int again) { heard.push_back("new " + std::to_string(again)); });
    });
    event.AddListener([&](int value) { heard.push_back("second " + std::to_string(value)); });
    event.Invoke(1);
    // Only the listener added during the first call is left; it was not called in that round.
    event.Invoke(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1", "new 2"}));
    EXPECT_EQ(event.ListenerCount(), 1u);

    heard.clear();
    // The optional lets a listener destroy the event in the middle of Invoke. The second listener
    // must still run, so the call cannot read its list from the event that is gone.
    std::optional<UiEvent<>> ending(std::in_place);
    ending->AddListener([&] { ending.reset(); });
    // Forty characters are more than common strings store inline, so the captured text has memory
    // of its own and a listener freed too early would be more likely to show.
    ending->AddListener([&, tag = std::string(40, 'x')] { heard.push_back(tag); });
    ending->Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{std::string(40, 'x')}));
}

}  // namespace

namespace {

// A 400-unit view over 49 rows of 60 units, each row a button.
Engine::SceneObject* BuildList(Testing::UiScene& ui, std::vector<int>& clicks) {
    nlohmann::json rows = nlohmann::json::array();
    // Row i starts 60 * i units below the content's top, so row 7 starts at 420, just beyond the
    // 400-unit view.
    for (int i = 0; i < 49; ++i) {
        nlohmann::json row = Node("Row" + std::to_string(i), {0, -60.0f * static_cast<float>(i)},
                                  {0, 60}, {{{"type", "Image"}}, {{"type", "Button"}}});
        // Anchored to both sides of the top edge, with a width of 0, a row is as wide as the
        // content. The pivot at the top makes its position the place of its upper edge.
        row["components"][0]["m_AnchorMin"] = {0, 1};
        row["components"][0]["m_AnchorMax"] = {1, 1};
        row["components"][0]["m_Pivot"] = {0.5, 1};
        rows.push_back(row);
    }
    // The content is 49 * 60 = 2940 units high and hangs from the top of the view, so at offset 0
    // the first row is in sight.
    nlohmann::json content = Node("Content", {0, 0}, {0, 49 * 60}, nlohmann::json::array(), rows);
    content["components"][0]["m_AnchorMin"] = {0, 1};
    content["components"][0]["m_AnchorMax"] = {1, 1};
    content["components"][0]["m_Pivot"] = {0.5, 1};
    // The mask limits what shows and what the pointer can reach to the 300 x 400 view, while the
    // ScrollView moves the content named by the reference.
    nlohmann::json list = Node("List", {0, 0}, {300, 400},
                               {{{"type", "Image"}},
                                {{"type", "RectMask"}},
                                {{"type", "ScrollView"}, {"m_Content", {{"ref", "List/Content"}}}}},
                               {content});
    Engine::SceneObject* root = ui.Build(ScaledCanvas({list}));
    for (int i = 0; i < 49; ++i) {
        root->Find("List/Content/Row" + std::to_string(i))
            ->GetComponent<Button>()
            ->OnClick()
            .AddListener([&clicks, i] { clicks.push_back(i); });
    }
    return root;
}

TEST(UiScrollView, DragsGlidesStopsAtTheEndsAndClipsThePointer) {
    UiScene ui;
    std::vector<int> clicks;
    Engine::SceneObject* root = BuildList(ui, clicks);
    auto* list = root->Find("List")->GetComponent<Engine::Ui::ScrollView>();
    // The view spans y 160..560 on the 1280 x 720 surface; the first row is at its top.
    ui.Click({640, 190});
    EXPECT_EQ(clicks, std::vector<int>{0});
    // A press on the row below the view (row 7 lies under y 580) reaches nothing.
    ui.Click({640, 600});
    EXPECT_EQ(clicks, std::vector<int>{0});

    // Drag up 240 pixels over six frames, over the rows' buttons: no click, the list follows.
    ui.Frame({640, 500}, false);
    // The first pass presses at y 500, and the six that follow move 40 pixels each, ending at 260.
    for (int i = 0; i <= 6; ++i) {
        ui.Frame({640, 500.0f - 40.0f * static_cast<float>(i)}, true);
    }
    // The list begins to follow once the pointer has passed the drag threshold, so that distance
    // is missing from the 240. One step of 40 is allowed either way.
    EXPECT_NEAR(list->Offset(), 240.0f - Engine::Ui::UiSystem::kDragThreshold, 40.0f);
    const float released = list->Offset();
    ui.Frame({640, 260}, false);
    // The release was over a row's button, but the press had become a drag and no longer counts as
    // a click.
    EXPECT_EQ(clicks, std::vector<int>{0});
    EXPECT_GT(list->Velocity(), 100.0f);
    // The pointer is up in these frames, so any further movement comes from the speed kept at the
    // release.
    for (int i = 0; i < 10; ++i) {
        ui.Frame({640, 260}, false);
    }
    EXPECT_GT(list->Offset(), released + 20.0f) << "it glides on after the release";

    // The wheel scrolls; neither end can be passed.
    ui.Frame({640, 300}, false, Engine::Key::Count, {}, 1000.0f);
    // A turn much longer than the list stops at the start and does not leave a negative offset.
    EXPECT_EQ(list->Offset(), 0.0f);
    ui.Frame({640, 300}, false, Engine::Key::Count, {}, -1000.0f);
    // The far end is the content less the view: 2940 - 400 = 2540.
    EXPECT_EQ(list->Offset(), 49.0f * 60.0f - 400.0f);
    // The last row is now at the bottom of the view.
    ui.Click({640, 530});
    // At y 530 the pointer is 370 units into the view, so 2540 + 370 = 2910 units into the
    // content, and 2910 / 60 falls in row 48.
    EXPECT_EQ(clicks, (std::vector<int>{0, 48}));
}

}  // namespace

namespace {

TEST(UiOrder, AHigherSortOrderCanvasLiesAboveWhateverTheCreationOrder) {
    UiScene ui;
    std::vector<std::string> clicks;
    // The canvas with the higher order is built first, so creation order alone would put the other
    // one on top.
    for (auto [name, order] : {std::pair{"High", 5}, {"Low", 0}}) {
        nlohmann::json canvas = ScaledCanvas(
            {Node("Button", {0, 0}, {200, 100}, {{{"type", "Image"}}, {{"type", "Button"}}})});
        canvas["name"] = name;
        // Component 0 is the rectangle and component 1 the Canvas, in the order ScaledCanvas
        // writes them.
        canvas["components"][1]["m_SortOrder"] = order;
        std::string label = name;
        ui.Build(canvas)->Find("Button")->GetComponent<Button>()->OnClick().AddListener(
            [&clicks, label] { clicks.push_back(label); });
    }
    // Both buttons are centred on this pixel, so the click tells which canvas lies above.
    ui.Click({640, 360});
    EXPECT_EQ(clicks, std::vector<std::string>{"High"});
}

}  // namespace

namespace {

TEST(UiInputField, TakesWholeCharactersUpToItsLimitAndEndsOnEnter) {
    UiScene ui;
    nlohmann::json field = Node("Name", {0, 0}, {400, 60},
                                {{{"type", "Image"}},
                                 {{"type", "InputField"},
                                  {"m_TextComponent", {{"ref", "Name/Text"}}},
                                  {"m_CharacterLimit", 3}}},
                                {Node("Text", {0, 0}, {400, 60}, {{{"type", "Text"}}})});
    Engine::SceneObject* root = ui.Build(ScaledCanvas({field}));
    auto* input = root->Find("Name")->GetComponent<Engine::Ui::InputField>();
    auto* label = root->Find("Name/Text")->GetComponent<Engine::Ui::Text>();
    std::vector<std::string> ended;
    input->OnEndEdit().AddListener([&](const std::string& text) { ended.push_back(text); });
    // The pointer is over the field but has not clicked it, so the typed text goes nowhere.
    ui.Frame({640, 360}, false, Key::Count, "ignored");
    EXPECT_EQ(input->GetText(), "");
    ui.Click({640, 360});
    EXPECT_TRUE(input->Editing());
    struct Step {
        std::string typed;
        Key key;
        std::string expected;
    };
    // The steps build on one another. In the third, ab and two more characters would make 4, so
    // the second Chinese character is left out. Each of those takes 3 bytes, so the limit counts
    // characters and Backspace has to remove three bytes at once. The newline in the second step
    // neither enters the text nor ends the edit.
    const Step steps[] = {
        {"a\xE8\xB7", Key::Count, "a"},                              // a split sequence is dropped
        {"b\n\x01", Key::Count, "ab"},                               // control characters too
        {"\xE8\xB7\x9D\xE7\xA6\xBB", Key::Count, "ab\xE8\xB7\x9D"},  // the limit is 3 characters
        {"", Key::Backspace, "ab"},  // Backspace takes the whole character
        {"", Key::Count, "ab"},
        {"\xEF\xBF\xBD", Key::Count, "ab\xEF\xBF\xBD"},  // a typed U+FFFD is a character
    };
    for (const Step& step : steps) {
        ui.Frame({640, 360}, false, step.key, step.typed);
        EXPECT_EQ(input->GetText(), step.expected) << step.typed;
        // The label follows the text after each step, not only when the edit ends.
        EXPECT_EQ(label->GetText(), step.expected);
        // A frame without key or text lets go of the key, so the next step's key is a new press.
        ui.Frame({640, 360}, false);
    }
    ui.Press(Key::Enter);
    EXPECT_FALSE(input->Editing());
    // Enter reports the finished text once; the steps before it reported nothing.
    EXPECT_EQ(ended, std::vector<std::string>{"ab\xEF\xBF\xBD"});
    // Text set from code is held to the same limit: four characters, 12 bytes, go in and three
    // remain.
    input->SetText("\xE8\xB7\x9D\xE7\xA6\xBB\xE8\xB7\x9D\xE7\xA6\xBB");
    EXPECT_EQ(Engine::Ui::InputField::CharacterCount(input->GetText()), 3u);
}

TEST(UiInputField, WhileEditedTheKeyboardIsTheFields) {
    UiScene ui;
    nlohmann::json field =
        Node("Name", {0, 0}, {400, 60},
             {{{"type", "Image"}},
              {{"type", "InputField"}, {"m_TextComponent", {{"ref", "Name/Text"}}}}},
             {Node("Text", {0, 0}, {400, 60}, {{{"type", "Text"}}})});
    Engine::SceneObject* root = ui.Build(ScaledCanvas({field}));
    auto* input = root->Find("Name")->GetComponent<Engine::Ui::InputField>();
    ui.Click({640, 360});
    ASSERT_TRUE(input->Editing());
    // A typed space and letters are text: the edit goes on and the game hears no key.
    for (const auto& [key, typed] : {std::pair{Key::Space, " "}, std::pair{Key::Q, "q"}}) {
        // The key and its text arrive in the same frame. Space would press a selected button, but
        // here it has to be taken as text and must not end the edit.
        ui.Frame({640, 360}, false, key, typed);
        EXPECT_FALSE(Engine::Input::GetKey(key)) << typed;
        EXPECT_TRUE(input->Editing()) << typed;
        ui.Frame({640, 360}, false);
    }
    // Both characters arrived, the leading space included, so nothing was trimmed.
    EXPECT_EQ(input->GetText(), " q");
    ui.Press(Key::Enter);
    EXPECT_FALSE(input->Editing());
    // Once the edit is over the keys are the game's again.
    ui.Frame({640, 360}, false, Key::Q);
    EXPECT_TRUE(Engine::Input::GetKeyDown(Key::Q));
}

TEST(CanvasGroups, WidgetsAnswerAsTheEnabledGroupsOnTheirObjectAndAboveSay) {
    // The cases fill this by position, in the order present, enabled, interactable, ignoreParents.
    // Empty braces mean an object without a CanvasGroup.
    struct Group {
        bool present = false;
        bool enabled = true;
        bool interactable = true;
        bool ignoreParents = false;
    };
    struct Case {
        const char* name;
        Group root;
        Group middle;
        bool allowed;
    };
    const Group locked{true, true, false, false};
    // Each enabled group from the leaf upwards has to allow interaction, so an open group does not
    // undo a locked one above it. A group that ignores its parents ends the search, and a disabled
    // group counts as absent.
    const Case cases[] = {
        {"no group", {}, {}, true},
        {"a locked group above", locked, {}, false},
        {"a locked group that is disabled", {true, false, false, false}, {}, true},
        {"a group that ignores the locked one above", locked, {true, true, true, true}, true},
        {"an open group under a locked one", locked, {true, true, true, false}, false},
        {"a locked group nearer", {}, locked, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bare scene is enough, because the answer depends only on the components of the leaf
        // and its parents and needs no frame.
        Engine::Scene scene;
        Engine::SceneObject* root = scene.CreateObject("Root");
        Engine::SceneObject* middle = root->CreateChild("Middle");
        Engine::SceneObject* leaf = middle->CreateChild("Leaf");
        for (auto [object, group] : {std::pair{root, c.root}, std::pair{middle, c.middle}}) {
            // Another component first: the group is found among the object's others.
            object->AddComponent<UiRect>();
            if (group.present) {
                auto* added = object->AddComponent<CanvasGroup>();
                added->SetEnabled(group.enabled);
                added->SetInteractable(group.interactable);
                added->SetIgnoreParentGroups(group.ignoreParents);
            }
        }
        // The leaf has no group of its own, so the answer comes entirely from the two objects
        // above it.
        EXPECT_EQ(CanvasGroup::AllowsInteraction(*leaf), c.allowed);
    }
}

}  // namespace
