// A dialog drawn by the OpenGL renderer (under Xvfb in CI) in Chinese and in English: the
// text's pixels land inside the title's and the message's rectangles.

#include <gtest/gtest.h>

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/UiComponents.hpp"
#include "framework/services/DialogComponent.hpp"
#include "framework/services/ServiceComponents.hpp"
#include "tests/engine/render/GlTestWindow.hpp"
#include "tests/engine/ui/UiTestScene.hpp"

namespace {

using QuorvelFramework::Runtime::DialogButton;
using QuorvelFramework::Runtime::DialogComponent;

// The pixel rectangle (x, y, width, height; y down) of an object's UiRect.
glm::ivec4 PixelsOf(Engine::SceneObject* object, const Engine::Ui::Canvas& canvas) {
    const Engine::UiArea area = object->GetComponent<Engine::UiRect>()->Rect();
    const float scale = canvas.ScaleFactor();
    const glm::vec2 origin = canvas.PixelOrigin();
    return {static_cast<int>(origin.x + area.min.x * scale),
            static_cast<int>(origin.y - area.max.y * scale),
            static_cast<int>(area.Size().x * scale), static_cast<int>(area.Size().y * scale)};
}

// Light pixels: the dialog's text is white on dark panels and blue buttons.
int LightPixels(const Engine::Image& image, glm::ivec4 rect) {
    int count = 0;
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.w, image.Height()); ++y) {
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.z, image.Width()); ++x) {
            const glm::u8vec4 pixel = image.At(x, y);
            count += pixel.r > 150 && pixel.g > 150 && pixel.b > 150 ? 1 : 0;
        }
    }
    return count;
}

class DialogPixelsTest : public Testing::GlTest {};

TEST_F(DialogPixelsTest, TitleAndMessageDrawInsideTheirRectanglesInBothScripts) {
    Engine::RegisterUiComponents();
    QuorvelFramework::Runtime::RegisterServiceComponents();
    // Half a pixel per unit: the 320 x 240 surface is a 640 x 480 canvas.
    Engine::Template tree("test", nlohmann::json::parse(R"({"name": "Canvas", "components": [
        {"type": "UiRect"}, {"type": "Canvas", "m_ScaleFactor": 0.5}], "children": [
        {"name": "Dialogs", "components": [{"type": "UiRect", "m_AnchorMin": [0, 0],
            "m_AnchorMax": [1, 1], "m_SizeDelta": [0, 0]}, {"type": "DialogComponent"}]}]})"));
    Engine::SceneObject* root = tree.Instantiate(GetScene());
    ASSERT_NE(root, nullptr);
    auto* dialogs = root->Find("Dialogs")->GetComponent<DialogComponent>();
    const auto& canvas = *root->GetComponent<Engine::Ui::Canvas>();
    struct Case {
        const char* title;
        const char* message;
        std::vector<std::string> labels;
    };
    const Case cases[] = {{"提示", "要退出游戏吗？", {"是", "否"}},
                          {"Notice", "Quit the game?", {"Yes", "No"}}};
    for (const Case& c : cases) {
        dialogs->Show(c.title, c.message, DialogButton::YesNo, nullptr, c.labels);
        Engine::SceneObject* dialog = dialogs->LastDialog();
        ASSERT_NE(dialog, nullptr);
        auto image = Frame();
        ASSERT_NE(image, nullptr);
        const glm::ivec4 title = PixelsOf(dialog->Find("Panel/Header/Title"), canvas);
        const glm::ivec4 message = PixelsOf(dialog->Find("Panel/Label"), canvas);
        const glm::ivec4 panel = PixelsOf(dialog->Find("Panel"), canvas);
        EXPECT_GT(LightPixels(*image, title), 15) << c.title;
        EXPECT_GT(LightPixels(*image, message), 30) << c.message;
        // Outside the panel there is nothing light (the scene behind is black, dimmed).
        EXPECT_EQ(LightPixels(*image, {0, 0, panel.x - 3, 240}), 0) << c.title;
        // Each button's caption is drawn on the button.
        Engine::SceneObject* row = dialog->Find("Panel/DialogBtn");
        ASSERT_EQ(row->ChildCount(), 2u);
        for (std::size_t i = 0; i < row->ChildCount(); ++i) {
            EXPECT_GT(LightPixels(*image, PixelsOf(row->Child(i), canvas)), 5) << c.labels[i];
        }
        GetScene().Destroy(dialog);
        Frame();
    }
}

}  // namespace
