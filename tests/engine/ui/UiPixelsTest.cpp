// The UI drawn by the OpenGL renderer (under Xvfb in CI): text pixels land inside the text's
// rectangle, for both scripts and for characters the font lacks.

#include <gtest/gtest.h>

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiComponents.hpp"
#include "tests/engine/render/GlTestWindow.hpp"
#include "tests/engine/ui/UiTestScene.hpp"

namespace {

using Testing::Node;

// Bright pixels (text is white on a dark blue panel) within a pixel rectangle.
int BrightPixels(const Engine::Image& image, glm::ivec4 rect) {
    int count = 0;
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.w, image.Height()); ++y) {
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.z, image.Width()); ++x) {
            const glm::u8vec4 pixel = image.At(x, y);
            count += pixel.r > 160 && pixel.g > 160 && pixel.b > 160 ? 1 : 0;
        }
    }
    return count;
}

class UiPixelsTest : public Testing::GlTest {};

TEST_F(UiPixelsTest, TextOfBothScriptsAndMissingCharactersDrawsInsideItsRectangle) {
    Engine::RegisterUiComponents();
    auto label = [](const char* name, float y, const std::string& text) {
        nlohmann::json node = Node(
            name, {0, y}, {300, 40},
            {{{"type", "Text"}, {"m_Text", text}, {"m_FontSize", 32}, {"m_RaycastTarget", false}}});
        return node;
    };
    // Canvas units are pixels here: the 320 x 240 surface, centre (160, 120).
    nlohmann::json panel =
        Node("Panel", {0, 0}, {320, 180}, {{{"type", "Image"}, {"m_Color", {0.1, 0.1, 0.4, 1}}}},
             {label("Chinese", 50, "距离最远"), label("English", 0, "Distance"),
              label("Missing", -50, "\xF0\x9F\x9B\xB8\xF0\x9F\x9B\xB8")});
    nlohmann::json canvas = Node("Canvas", {0, 0}, {0, 0}, {{{"type", "Canvas"}}}, {panel});
    // The font has no flying saucer, so that line shows boxes.
    ASSERT_EQ(Engine::Ui::Text::UiFont().GetGlyph(U'\U0001F6F8').uv,
              Engine::Ui::Text::UiFont().GetGlyph(Engine::Font::kMissingBox).uv);
    Engine::Template tree("test", canvas);
    ASSERT_NE(tree.Instantiate(GetScene()), nullptr);
    auto image = Frame();
    ASSERT_NE(image, nullptr);
    // Rows are y down: the Chinese line spans y 50..90, English 100..140, missing 150..190.
    const glm::ivec4 rows[3] = {{10, 50, 300, 40}, {10, 100, 300, 40}, {10, 150, 300, 40}};
    for (const glm::ivec4& row : rows) {
        EXPECT_GT(BrightPixels(*image, row), 40) << "row at y " << row.y;
    }
    // Nothing bright between the lines or outside the panel.
    EXPECT_EQ(BrightPixels(*image, {0, 0, 320, 30}), 0);
    EXPECT_EQ(BrightPixels(*image, {0, 210, 320, 30}), 0);
    // The panel is drawn where no text is.
    const glm::u8vec4 blue = image->At(5, 120);
    EXPECT_GT(blue.b, 80);
    EXPECT_LT(blue.r, 50);
}

}  // namespace
