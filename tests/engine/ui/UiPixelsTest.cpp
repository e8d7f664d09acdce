// The UI drawn by the OpenGL renderer (under Xvfb in CI): text pixels land inside the text's
// rectangle, for both scripts and for characters the font lacks; sliced sprites, the round
// mask's hole and a world-space canvas that follows its object.

#include <gtest/gtest.h>

#include "engine/assets/Assets.hpp"
#include "engine/platform/Files.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiComponents.hpp"
#include "engine/ui/UiSystem.hpp"
#include "tests/engine/render/GlTestWindow.hpp"
#include "tests/engine/ui/UiTestScene.hpp"
#include "tests/support/TempDir.hpp"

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

// Pixels of a colour (each channel within 40 of it) within a pixel rectangle.
int PixelsLike(const Engine::Image& image, glm::ivec4 rect, glm::ivec3 colour) {
    int count = 0;
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.w, image.Height()); ++y) {
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.z, image.Width()); ++x) {
            const glm::ivec3 pixel(image.At(x, y));
            count += glm::all(glm::lessThan(glm::abs(pixel - colour), glm::ivec3(40))) ? 1 : 0;
        }
    }
    return count;
}

constexpr glm::ivec3 kRed{255, 0, 0};
constexpr glm::ivec3 kGreen{0, 255, 0};
constexpr glm::ivec3 kWhite{255, 255, 255};

// A sheet of one 24 x 24 sprite: a red frame 8 texels wide around green, borders of 8 units.
TEST_F(UiPixelsTest, ASlicedSpriteKeepsItsBordersWhereASimpleOneStretchesThem) {
    Engine::RegisterUiComponents();
    Testing::TempDir content;
    const std::filesystem::path oldRoot = Engine::Assets::ContentRoot();
    Engine::Assets::SetContentRoot(content.Path());
    Engine::Image sheet(32, 32, glm::u8vec4(0, 0, 0, 255));
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool frame = x < 8 || y < 8 || x >= 16 || y >= 16;
            sheet.Set(4 + x, 4 + y,
                      frame ? glm::u8vec4(255, 0, 0, 255) : glm::u8vec4(0, 255, 0, 255));
        }
    }
    ASSERT_FALSE(sheet.WritePng(content / "Frame.png"));
    const nlohmann::json atlas = {{"width", 32},
                                  {"height", 32},
                                  {"sprites",
                                   {{{"name", "Box"},
                                     {"rect", {4, 4, 24, 24}},
                                     {"size", {24, 24}},
                                     {"border", {8, 8, 8, 8}}}}}};
    ASSERT_FALSE(Engine::Files::WriteAtomically(content / "Frame.atlas.json", atlas.dump()));
    // Two 140 x 80 boxes: sliced on the left (x 10..150), simple on the right (x 170..310).
    auto box = [](const char* name, float x, int type) {
        return Node(name, {x, 0}, {140, 80},
                    {{{"type", "Image"}, {"m_Sprite", "Frame/Box"}, {"m_Type", type}}});
    };
    nlohmann::json canvas = Node("Canvas", {0, 0}, {0, 0}, {{{"type", "Canvas"}}},
                                 {box("Sliced", -80, 1), box("Simple", 80, 0)});
    Engine::Template tree("test", canvas);
    ASSERT_NE(tree.Instantiate(GetScene()), nullptr);
    auto image = Frame();
    Engine::Assets::SetContentRoot(oldRoot);
    ASSERT_NE(image, nullptr);
    // The boxes span y 80..160. 20 pixels in from the left edge: green when sliced (its frame
    // stays 8 wide), red when stretched (its frame is a third of the width).
    EXPECT_GT(PixelsLike(*image, {30, 110, 4, 20}, kGreen), 70);
    EXPECT_GT(PixelsLike(*image, {190, 110, 4, 20}, kRed), 70);
    // Both keep the frame at the very edge and green in the middle.
    EXPECT_GT(PixelsLike(*image, {12, 110, 4, 20}, kRed), 70);
    EXPECT_GT(PixelsLike(*image, {172, 110, 4, 20}, kRed), 70);
    EXPECT_GT(PixelsLike(*image, {70, 110, 20, 20}, kGreen), 350);
    EXPECT_GT(PixelsLike(*image, {230, 110, 20, 20}, kGreen), 350);
}

TEST_F(UiPixelsTest, TheCircleMaskDarkensAllButItsRoundHole) {
    Engine::RegisterUiComponents();
    // A white surface under a mask; the hole's centre is given from the bottom-left corner.
    nlohmann::json mask = Node("Mask", {0, 0}, {320, 240},
                               {{{"type", "Image"},
                                 {"m_Color", {0, 0, 0, 1}},
                                 {"m_Material", "UI/CircleMask"},
                                 {"m_RaycastTarget", false}}});
    nlohmann::json canvas = Node("Canvas", {0, 0}, {0, 0}, {{{"type", "Canvas"}}},
                                 {Node("White", {0, 0}, {320, 240}, {{{"type", "Image"}}}), mask});
    Engine::Template tree("test", canvas);
    Engine::SceneObject* root = tree.Instantiate(GetScene());
    ASSERT_NE(root, nullptr);
    auto* image = root->Find("Mask")->GetComponent<Engine::Ui::Image>();
    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(PixelsLike(*frame, {0, 0, 320, 240}, kWhite), 0) << "no hole until one is set";

    image->MaterialValues().SetColor("_CircleScreenPos", {100, 160, 0, 0});
    image->MaterialValues().SetFloat("_CircleWidth", 40);
    frame = Frame();
    ASSERT_NE(frame, nullptr);
    // The hole is around pixel (100, 80) in rows from the top, 40 pixels wide each way.
    EXPECT_EQ(PixelsLike(*frame, {80, 60, 40, 40}, kWhite), 40 * 40);
    const int white = PixelsLike(*frame, {0, 0, 320, 240}, kWhite);
    constexpr float kPi = 3.14159265f;
    EXPECT_NEAR(static_cast<float>(white), kPi * 36 * 36, kPi * 36 * 36 * 0.1f)
        << "a round hole, clear to its soft edge";
    EXPECT_EQ(PixelsLike(*frame, {0, 0, 320, 20}, kWhite), 0);
    EXPECT_EQ(PixelsLike(*frame, {150, 0, 170, 240}, kWhite), 0);
    // Half off the surface the rest still covers it.
    image->MaterialValues().SetColor("_CircleScreenPos", {0, 0, 0, 0});
    frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(PixelsLike(*frame, {0, 215, 20, 25}, kWhite), 20 * 25);
    EXPECT_EQ(PixelsLike(*frame, {50, 0, 270, 240}, kWhite), 0);
}

// The shine: a soft light band across a black image, its middle where "_WaveSlider" puts it,
// wholly off the image at 0 and at 1.
TEST_F(UiPixelsTest, TheShineBandCrossesTheImageAsItsSliderMoves) {
    Engine::RegisterUiComponents();
    nlohmann::json canvas =
        Node("Canvas", {0, 0}, {0, 0}, {{{"type", "Canvas"}}},
             {Node("Button", {0, 0}, {320, 240},
                   {{{"type", "Image"}, {"m_Color", {0, 0, 0, 1}}, {"m_Material", "UI/Shine"}}})});
    Engine::Template tree("test", canvas);
    Engine::SceneObject* root = tree.Instantiate(GetScene());
    ASSERT_NE(root, nullptr);
    auto* image = root->Find("Button")->GetComponent<Engine::Ui::Image>();
    // The brightness of one pixel column, in the middle row.
    const auto lit = [](const Engine::Image& frame, int x) { return frame.At(x, 120).r; };
    for (const float slider : {0.0f, 1.0f}) {
        image->MaterialValues().SetFloat("_WaveSlider", slider);
        auto frame = Frame();
        ASSERT_NE(frame, nullptr);
        for (const int x : {0, 80, 160, 240, 319}) {
            EXPECT_LT(lit(*frame, x), 8) << "slider " << slider << ", column " << x;
        }
    }
    image->MaterialValues().SetFloat("_WaveSlider", 0.5f);
    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    const float alpha = Engine::Ui::Image::kShineAlpha;
    EXPECT_NEAR(lit(*frame, 160), 255 * alpha, 12) << "the band's middle";
    EXPECT_GT(lit(*frame, 160), lit(*frame, 140));
    EXPECT_GT(lit(*frame, 140), lit(*frame, 125));
    EXPECT_LT(lit(*frame, 110), 8) << "beyond the band's half width of 40 pixels";
    EXPECT_LT(lit(*frame, 210), 8);
    EXPECT_EQ(lit(*frame, 160), frame->At(160, 5).r) << "the band is as tall as the image";
}

// Switched off for measuring, the interface leaves the picture alone until it is on again.
TEST_F(UiPixelsTest, AnUndrawnInterfaceLeavesThePictureAlone) {
    Engine::RegisterUiComponents();
    nlohmann::json canvas = Node("Canvas", {0, 0}, {0, 0}, {{{"type", "Canvas"}}},
                                 {Node("White", {0, 0}, {320, 240}, {{{"type", "Image"}}})});
    Engine::Template tree("test", canvas);
    Engine::SceneObject* root = tree.Instantiate(GetScene());
    ASSERT_NE(root, nullptr);
    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(PixelsLike(*frame, {0, 0, 320, 240}, kWhite), 320 * 240);
    Engine::Ui::UiSystem& ui = Engine::Ui::UiSystem::Of(GetScene());
    ui.SetDrawn(false);
    frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(PixelsLike(*frame, {0, 0, 320, 240}, kWhite), 0);
    ui.SetDrawn(true);
    frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(PixelsLike(*frame, {0, 0, 320, 240}, kWhite), 320 * 240);
}

// The car's panel: a world-space canvas drawn where its object stands as the camera sees it.
TEST_F(UiPixelsTest, AWorldSpaceCanvasFollowsItsObjectOnScreen) {
    Engine::RegisterUiComponents();
    Engine::RegisterRenderComponents();
    const nlohmann::json camera = {
        {"name", "Camera"},
        {"components",
         {{{"type", "Camera"}, {"m_FieldOfView", 60}, {"m_ClearColor", {0, 0, 0, 1}}}}}};
    ASSERT_NE(Engine::Template("camera", camera).Instantiate(GetScene()), nullptr);
    // 40 units square at 100 units a metre: 0.4 m, 10 m in front of the camera.
    nlohmann::json panel =
        Node("Panel", {0, 0}, {40, 40},
             {{{"type", "Canvas"}, {"m_RenderMode", 1}, {"m_UnitsPerMetre", 100}}},
             {Node("Red", {0, 0}, {40, 40}, {{{"type", "Image"}, {"m_Color", {1, 0, 0, 1}}}})});
    Engine::SceneObject* object = Engine::Template("panel", panel).Instantiate(GetScene());
    ASSERT_NE(object, nullptr);
    // At 10 m a 60-degree view is 11.55 m tall, 240 pixels: 20.8 pixels a metre, so the panel
    // is about 8 pixels wide, centred on the screen point of its object.
    struct Case {
        const char* name;
        glm::vec3 position;
        glm::vec2 pixel;  // expected centre, y down; none when behind the camera
        bool shown;
    };
    const float perMetre = 240.0f / (2.0f * std::tan(glm::radians(30.0f)) * 10.0f);
    const Case cases[] = {
        {"straight ahead", {0, 0, 10}, {160, 120}, true},
        {"two metres right and one up", {2, 1, 10}, {160 + 2 * perMetre, 120 - perMetre}, true},
        {"behind the camera", {0, 0, -10}, {160, 120}, false},
    };
    for (const Case& c : cases) {
        object->GetTransform().SetPosition(c.position);
        auto frame = Frame();
        ASSERT_NE(frame, nullptr) << c.name;
        const int red = PixelsLike(*frame, {0, 0, 320, 240}, kRed);
        if (!c.shown) {
            EXPECT_EQ(red, 0) << c.name;
            continue;
        }
        const glm::ivec2 at(c.pixel);
        EXPECT_EQ(PixelsLike(*frame, {at.x - 2, at.y - 2, 4, 4}, kRed), 16) << c.name;
        EXPECT_NEAR(static_cast<float>(red), 0.16f * perMetre * perMetre,
                    0.16f * perMetre * perMetre * 0.5f + 4.0f)
            << c.name << ": about 0.4 m square";
    }
}

}  // namespace
