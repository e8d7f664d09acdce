// Dialogs, toasts and tab bars built from the game's UI templates, worked through the real UI
// system with a scripted pointer, headless.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/LayoutGroup.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "framework/services/DialogComponent.hpp"
#include "framework/services/ServiceComponents.hpp"
#include "framework/services/Tab.hpp"
#include "framework/services/ToastComponent.hpp"
#include "tests/engine/ui/UiTestScene.hpp"

namespace {

using QuorvelFramework::Runtime::DialogButton;
using QuorvelFramework::Runtime::DialogComponent;
using QuorvelFramework::Runtime::DialogResult;
using QuorvelFramework::Runtime::Tab;
using QuorvelFramework::Runtime::ToastComponent;
using Testing::Node;

constexpr float kFrame = 1.0f / 30.0f;

std::string LabelOf(Engine::SceneObject* object, const char* path) {
    Engine::SceneObject* child = object->Find(path);
    auto* text = child != nullptr ? child->GetComponent<Engine::Ui::Text>() : nullptr;
    return text != nullptr ? text->GetText() : "<none>";
}

// A 1280 x 720 canvas (a unit is a pixel) holding the dialog and toast components.
class ServicesUiTest : public ::testing::Test {
  protected:
    ServicesUiTest() {
        // Registration comes before Build, which creates DialogComponent and ToastComponent from
        // their type names.
        QuorvelFramework::Runtime::RegisterServiceComponents();
        Engine::Tweens::Of(ui.scene);
        // Anchors from 0 to 1 with a zero size delta make a rectangle as large as its parent, so
        // both components span the whole canvas.
        nlohmann::json stretch = {{"type", "UiRect"},
                                  {"m_AnchorMin", {0, 0}},
                                  {"m_AnchorMax", {1, 1}},
                                  {"m_SizeDelta", {0, 0}}};
        root = ui.Build(
            {{"name", "Canvas"},
             {"components", {{{"type", "UiRect"}}, {{"type", "Canvas"}}}},
             {"children",
              {{{"name", "Dialog"}, {"components", {stretch, {{"type", "DialogComponent"}}}}},
               {{"name", "Toast"}, {"components", {stretch, {{"type", "ToastComponent"}}}}}}}});
        dialogs = root->Find("Dialog")->GetComponent<DialogComponent>();
        toasts = root->Find("Toast")->GetComponent<ToastComponent>();
        ui.Frame({0, 0}, false);
    }
    // The pixel centre of an object's rectangle on the canvas.
    glm::vec2 CentreOf(Engine::SceneObject* object) {
        // A frame with the pointer up lets layout settle, so that the rectangle read next is
        // current for objects made since the last frame.
        ui.Frame({0, 0}, false);
        const glm::vec2 centre = object->GetComponent<Engine::UiRect>()->Rect().Center();
        // Canvas y grows upwards and pointer y downwards, so a centre at y 500 is clicked at 720 -
        // 500 = 220.
        return {centre.x, 720.0f - centre.y};
    }

    Testing::UiScene ui;
    Engine::SceneObject* root = nullptr;
    DialogComponent* dialogs = nullptr;
    ToastComponent* toasts = nullptr;
};

TEST_F(ServicesUiTest, ADialogShowsItsButtonsByFlagsInFixedOrderAndOneClickAnswersOnce) {
    struct Case {
        const char* name;
        DialogButton flags;
        std::vector<std::string> labels;
        std::vector<DialogResult> results;
    };
    // A button needs both a flag and a label: YesNo with the single label "Y" shows only Yes. None
    // still gives one button, which takes the first label and leaves the second unused.
    const Case cases[] = {
        {"OK and Cancel",
         DialogButton::OKCancel,
         {"A", "B"},
         {DialogResult::OK, DialogResult::Cancel}},
        {"Yes and No with one label", DialogButton::YesNo, {"Y"}, {DialogResult::Yes}},
        {"Cancel comes before Yes and No",
         DialogButton::YesNoCancel,
         {"1", "2", "3"},
         {DialogResult::Cancel, DialogResult::Yes, DialogResult::No}},
        {"None", DialogButton::None, {"n", "unused"}, {DialogResult::None}},
    };
    for (const Case& c : cases) {
        // A click closes the dialog, so each button is tried on a newly shown one; YesNoCancel is
        // opened three times.
        for (std::size_t pick = 0; pick < c.results.size(); ++pick) {
            std::vector<DialogResult> answers;
            dialogs->Show(
                "Title", "Message", c.flags,
                [&](DialogResult result) { answers.push_back(result); }, c.labels);
            Engine::SceneObject* dialog = dialogs->LastDialog();
            ASSERT_NE(dialog, nullptr) << c.name;
            EXPECT_EQ(LabelOf(dialog, "Panel/Header/Title"), "Title");
            EXPECT_EQ(LabelOf(dialog, "Panel/Label"), "Message");
            Engine::SceneObject* row = dialog->Find("Panel/DialogBtn");
            // Stops the test before Child(i) is asked for a button that is not there.
            ASSERT_EQ(row->ChildCount(), c.results.size()) << c.name;
            for (std::size_t i = 0; i < c.results.size(); ++i) {
                EXPECT_EQ(LabelOf(row->Child(i), "Text"), c.labels[i]) << c.name;
            }
            // The position is taken once, while the button exists, because the second click must
            // land there after the dialog has gone.
            const glm::vec2 button = CentreOf(row->Child(pick));
            ui.Click(button);
            // A second click on the same spot finds no dialog there any more.
            ui.Click(button);
            // Comparing the whole vector checks the result and also that the callback ran exactly
            // once despite two clicks.
            EXPECT_EQ(answers, std::vector<DialogResult>{c.results[pick]}) << c.name << " " << pick;
            EXPECT_EQ(dialogs->LastDialog(), nullptr) << c.name;
        }
    }
}

TEST_F(ServicesUiTest, TheKeysWorkADialogAndThePointerBehindItIsBlocked) {
    std::vector<DialogResult> answers;
    dialogs->Show("T", "M", DialogButton::OKCancel,
                  [&](DialogResult result) { answers.push_back(result); }, {"OK", "Cancel"});
    // The press is near the canvas corner, away from the buttons, and is released two lines below
    // so that the keys are tested with the pointer up.
    ui.Frame({5, 5}, true);
    EXPECT_FALSE(Engine::Input::GetPointerDown()) << "the dialog's backdrop takes the press";
    ui.Frame({5, 5}, false);
    // Right and then Enter answers Cancel, the second button of the row, without the pointer being
    // over it.
    ui.Press(Engine::Key::Right);
    ui.Press(Engine::Key::Enter);
    EXPECT_EQ(answers, std::vector<DialogResult>{DialogResult::Cancel});
}

TEST_F(ServicesUiTest, ToastsRiseForASecondAndTheSameTextShowsOnceAtATime) {
    toasts->MakeText("first");
    Engine::SceneObject* first = toasts->ToastDataList().front().Object.Get();
    const float start = first->GetComponent<Engine::UiRect>()->AnchoredPosition().y;
    EXPECT_EQ(LabelOf(first, "Label"), "first");
    // A text already on screen is ignored, so the list stays at one entry.
    toasts->MakeText("first");
    EXPECT_EQ(toasts->ToastDataList().size(), 1u);
    // 15 frames are half a second, or about 150 of the 300 units at an even pace. The check below
    // asks only for more than 100, which leaves room for rounding.
    for (int frame = 0; frame < 15; ++frame) {
        ui.scene.Frame(kFrame);
    }
    toasts->MakeText("second");
    EXPECT_EQ(toasts->ToastDataList().size(), 2u);
    EXPECT_GT(first->GetComponent<Engine::UiRect>()->AnchoredPosition().y, start + 100.0f);
    // These 18 frames bring the first toast to 33 frames, or 1.1 seconds, past its one-second
    // life. The second has lived only 0.6 seconds.
    for (int frame = 0; frame < 18; ++frame) {
        ui.scene.Frame(kFrame);
    }
    // The first has risen its 300 units and gone; the second is still on screen.
    ASSERT_EQ(toasts->ToastDataList().size(), 1u);
    EXPECT_EQ(toasts->ToastDataList().front().Value, "second");
    // The finished toast's object must be gone from the scene, not merely its entry in the list.
    EXPECT_EQ(toasts->Owner().ChildCount(), 1u);
    toasts->MakeText("second");
    EXPECT_EQ(toasts->ToastDataList().size(), 1u);
    // Only toasts still showing block a repeat: "second" is refused above, while "first" has left
    // the list and is accepted again.
    toasts->MakeText("first");
    EXPECT_EQ(toasts->ToastDataList().size(), 2u);
}

TEST_F(ServicesUiTest, ATabBarSelectsTheLowestOrderAFrameLaterAndRemembersShownPages) {
    Engine::SceneObject* bar =
        ui.Build(Node("Tabs", {0, 0}, {800, 500},
                      {{{"type", "Tab"},
                        {"Toggle", "UIPrefab/TabToggle"},
                        {"Page", "UIPrefab/TabPage"},
                        {"Navigation", {{"ref", "Navigation"}}},
                        {"Content", {{"ref", "Content"}}}}},
                      {Node("Navigation", {0, 220}, {800, 60},
                            {{{"type", "ToggleGroup"}},
                             {{"type", "HorizontalLayoutGroup"}, {"m_Spacing", 8}}}),
                       Node("Content", {0, -30}, {800, 420})}),
                 root);
    auto* tab = bar->GetComponent<Tab>();
    std::vector<std::pair<std::string, bool>> calls;
    // B and C share the lowest order, 1, so the tie must go to the one added first. A has index 0
    // but order 3, which shows that selection follows order and not position.
    for (auto [label, order] : {std::pair{"A", 3}, {"B", 1}, {"C", 1}}) {
        // The callback runs long after this iteration, so it captures its own copy of the name;
        // calls outlives the callbacks' use and is captured by reference.
        std::string name = label;
        tab->AddTab(
            name,
            [&calls, name](Engine::SceneObject*, bool shown) { calls.emplace_back(name, shown); },
            order);
    }
    // Refresh builds the toggles at once, named by index in the order they were added, but shows
    // no page yet. That is why calls is still empty just below.
    tab->Refresh();
    ASSERT_EQ(tab->Toggles.size(), 3u);
    EXPECT_EQ(LabelOf(bar->Find("Navigation/1"), "Label"), "B");
    EXPECT_TRUE(calls.empty());
    ui.Frame({0, 0}, false);
    ui.Frame({0, 0}, false);
    // The flag tells whether the page had been shown before: false on B's first showing, true when
    // the clicks below return to it.
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"B", false}}));
    EXPECT_TRUE(tab->Toggles[1].Get()->IsOn());
    EXPECT_TRUE(tab->Pages[1].Get()->ActiveSelf());
    // The row was laid out once: the toggles stand side by side, then the layout is off.
    const float a = tab->Toggles[0].Get()->Owner().GetComponent<Engine::UiRect>()->Rect().min.x;
    const float b = tab->Toggles[1].Get()->Owner().GetComponent<Engine::UiRect>()->Rect().min.x;
    // The left edges are one toggle width, 180, plus the group's spacing of 8 apart.
    EXPECT_NEAR(b - a, 180.0f + 8.0f, 0.01f);
    EXPECT_FALSE(
        bar->Find("Navigation")->GetComponent<Engine::Ui::HorizontalLayoutGroup>()->Enabled());

    // A is shown for the first time and reports false. Returning to B then reports true and hides
    // A's page.
    ui.Click(CentreOf(bar->Find("Navigation/0")));
    ui.Click(CentreOf(bar->Find("Navigation/1")));
    EXPECT_EQ(calls,
              (std::vector<std::pair<std::string, bool>>{{"B", false}, {"A", false}, {"B", true}}));
    EXPECT_FALSE(tab->Pages[0].Get()->ActiveSelf());
    // The one tab on stays on when clicked again.
    ui.Click(CentreOf(bar->Find("Navigation/1")));
    EXPECT_TRUE(tab->Toggles[1].Get()->IsOn());

    tab->Clear();
    // The child counts are read after a frame has run, not straight after Clear.
    ui.Frame({0, 0}, false);
    EXPECT_TRUE(tab->Toggles.empty());
    EXPECT_EQ(bar->Find("Navigation")->ChildCount(), 0u);
    EXPECT_EQ(bar->Find("Content")->ChildCount(), 0u);
}

}  // namespace
