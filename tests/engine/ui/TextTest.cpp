// Text layout (wrapping, alignment, rich text) and image fills, measured without a window.

#include <gtest/gtest.h>

#include <set>

#include "engine/render/SpriteBatch.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiPainter.hpp"
#include "tests/engine/ui/UiTestScene.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::Ui::Text;
using Testing::Node;
using Testing::UiScene;

// The distinct lines of the laid-out characters of a text 20 units high, by the line box each
// character's centre lies in.
std::set<int> LineTops(const std::vector<Text::PlacedGlyph>& glyphs) {
    // Floor matters below zero: a centre at y -5 gives line -1, while a plain cast would give 0
    // and merge it with a line centred at y 15.
    std::set<int> lines;
    for (const Text::PlacedGlyph& glyph : glyphs) {
        lines.insert(static_cast<int>(std::floor(glyph.area.Center().y / 20.0f)));
    }
    return lines;
}

class TextTest : public ::testing::Test {
  protected:
    // The reference points into the component of the object just built, so it is good only while
    // that object lives in ui.
    Text& Label(const std::string& text, glm::vec2 size, int fontSize = 20) {
        Engine::SceneObject* object =
            ui.Build(Node("Label", {0, 0}, size,
                          {{{"type", "Text"}, {"m_Text", text}, {"m_FontSize", fontSize}}}));
        return *object->GetComponent<Text>();
    }
    UiScene ui;
};

TEST_F(TextTest, LinesWrapAtSpacesOrBetweenChineseCharactersAndAtLineBreaks) {
    struct Case {
        const char* name;
        std::string text;
        float width;
        std::size_t lines;
    };
    // Widths are taken from the font itself, so the line counts below follow from how many words
    // fit and not from fixed glyph sizes.
    const float word = Text::UiFont().MeasureWidth("word ", 20.0f);
    // At 2.2 word widths two words fit and a third does not, so four words take two lines. Eight
    // Chinese characters at three a line fill 3, 3 and 2. The sixteen-letter word has no space to
    // break at, so it is cut into four pieces.
    const Case cases[] = {
        {"fits", "word word", word * 3.0f, 1},
        {"two words a line", "word word word word", word * 2.2f, 2},
        {"a line break", "word\nword", word * 3.0f, 2},
        {"Chinese breaks anywhere", "距离距离距离距离",
         Text::UiFont().MeasureWidth("距离距", 20.0f) + 1.0f, 3},
        {"a long word still shows", "wordwordwordword", word, 4},
    };
    for (const Case& c : cases) {
        Text& text = Label(c.text, {c.width, 400});
        EXPECT_EQ(LineTops(text.Layout({c.width, 400})).size(), c.lines) << c.name;
        // A line is as high as the font size here, so three lines ask for 60 units.
        EXPECT_FLOAT_EQ(text.PreferredHeight(), 20.0f * static_cast<float>(c.lines)) << c.name;
    }
}

TEST_F(TextTest, AlignmentPlacesTheLineInItsRectangle) {
    Text& text = Label("ab", {300, 100});
    const float width = text.PreferredWidth();
    EXPECT_NEAR(width, Text::UiFont().MeasureWidth("ab", 20.0f), 1e-3f);
    struct Case {
        Engine::Ui::TextAnchor anchor;
        float left;
        // The top of the line box, with y growing upwards from the rectangle's bottom edge.
        float top;
    };
    const Case cases[] = {{Engine::Ui::TextAnchor::UpperLeft, 0.0f, 100.0f},
                          {Engine::Ui::TextAnchor::MiddleCenter, (300.0f - width) / 2, 60.0f},
                          {Engine::Ui::TextAnchor::LowerRight, 300.0f - width, 20.0f}};
    for (const Case& c : cases) {
        text.SetAlignment(c.anchor);
        const auto& glyphs = text.Layout({300, 100});
        ASSERT_FALSE(glyphs.empty());
        // The first glyph is the leftmost one of this single line. The check below allows 3 units,
        // since a glyph's area need not start exactly at the line's edge.
        float left = glyphs.front().area.min.x;
        float top = 0.0f;
        for (const auto& glyph : glyphs) {
            top = std::max(top, glyph.area.max.y);
        }
        EXPECT_NEAR(left, c.left, 3.0f) << static_cast<int>(c.anchor);
        EXPECT_LE(top, c.top + 0.01f) << static_cast<int>(c.anchor);
        // Together with the check above this puts the highest glyph edge inside the line's own
        // box, for example above 40 and at most 60 when centred.
        EXPECT_GT(top, c.top - 20.0f) << static_cast<int>(c.anchor);
    }
}

TEST_F(TextTest, RichTextTagsColourAndSizeAndUnknownTagsShowAsWritten) {
    Text& text = Label("a<color=#ff000080>a<size=40>a</size></color>a<x>", {600, 100});
    const auto& glyphs = text.Layout({600, 100});
    // Four a's, then '<', 'x' and '>' as written.
    ASSERT_EQ(glyphs.size(), 7u);
    EXPECT_FALSE(glyphs[0].colored);
    EXPECT_TRUE(glyphs[1].colored);
    // The last two hex digits are the alpha: 80 is 128, so 128/255.
    EXPECT_EQ(glyphs[1].color, glm::vec4(1.0f, 0.0f, 0.0f, 128.0f / 255.0f));
    EXPECT_TRUE(glyphs[2].colored);
    // Size 40 against 20 should double the height; asking for 1.5 times leaves room for rounding
    // of the glyph boxes.
    EXPECT_GT(glyphs[2].area.Size().y, glyphs[1].area.Size().y * 1.5f);
    // The fourth a comes after both closing tags, so it is back to the label's own colour.
    EXPECT_FALSE(glyphs[3].colored);
    text.SetRichText(false);
    // With the tags taken as plain text the string is 48 characters long, against the 7 glyphs
    // above.
    EXPECT_GT(text.Layout({600, 100}).size(), 20u);
}

TEST_F(TextTest, TruncationDropsLinesBelowTheRectangle) {
    // Two lines of 20 fit in 45 units; the third would need 60.
    Text& text = Label("one\ntwo\nthree", {200, 45});
    EXPECT_EQ(LineTops(text.Layout({200, 45})).size(), 2u);
    // Overflow keeps the line that does not fit, even though it lies partly outside the rectangle.
    text.SetVerticalOverflow(Text::VerticalOverflow::Overflow);
    EXPECT_EQ(LineTops(text.Layout({200, 45})).size(), 3u);
}

// The area a fill covers, from the triangles it sends to the sprite batch.
float CoveredArea(Engine::Ui::Image& image, const Engine::UiArea& area) {
    Engine::SpriteBatch batch;
    Engine::Ui::UiPainter painter(batch);
    image.Paint(painter, area, glm::vec4(1.0f));
    float covered = 0.0f;
    const auto& v = batch.Vertices();
    // Every three vertices form one triangle; the bound skips an incomplete one at the end and
    // copes with an empty batch.
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        const glm::vec2 a = v[i + 1].position - v[i].position;
        const glm::vec2 b = v[i + 2].position - v[i].position;
        // Half the cross product of two edges. The absolute value makes the winding irrelevant,
        // but triangles that overlap would be counted twice.
        covered += std::abs(a.x * b.y - a.y * b.x) * 0.5f;
    }
    return covered;
}

TEST(ImageFill, FillsCoverTheirShareOfTheRectangle) {
    UiScene ui;
    Engine::SceneObject* object = ui.Build(Node("Ring", {0, 0}, {100, 100}, {{{"type", "Image"}}}));
    auto& image = *object->GetComponent<Engine::Ui::Image>();
    image.SetType(Engine::Ui::Image::Type::Filled);
    // The area is 10000 square units, so a fill of 0.25 is expected to cover 2500.
    const Engine::UiArea area{{0, 0}, {100, 100}};
    struct Case {
        Engine::Ui::Image::FillMethod method;
        float amount;
        float expected;
    };
    const Case cases[] = {{Engine::Ui::Image::FillMethod::Radial360, 0.25f, 2500.0f},
                          {Engine::Ui::Image::FillMethod::Radial360, 0.5f, 5000.0f},
                          {Engine::Ui::Image::FillMethod::Radial360, 1.0f, 10000.0f},
                          {Engine::Ui::Image::FillMethod::Radial360, 0.0f, 0.0f},
                          {Engine::Ui::Image::FillMethod::Horizontal, 0.3f, 3000.0f},
                          {Engine::Ui::Image::FillMethod::Vertical, 0.7f, 7000.0f}};
    for (const Case& c : cases) {
        image.SetFillMethod(c.method);
        image.SetFillAmount(c.amount);
        // The tolerance is 2 percent plus one unit: 51 around 2500, and still 1 when nothing
        // should be drawn.
        EXPECT_NEAR(CoveredArea(image, area), c.expected, c.expected * 0.02f + 1.0f)
            << static_cast<int>(c.method) << " " << c.amount;
    }
    // An amount below the range is held at zero, not stored as given.
    image.SetFillAmount(-3.0f);
    EXPECT_EQ(image.FillAmount(), 0.0f);
}

TEST(ImageSprite, AMissingSpriteIsOneErrorNamingItAndDrawsTheChecker) {
    UiScene ui;
    // The capture has to start before Build, because the sprite is looked up from the node's data
    // and its error may be logged there.
    Testing::LogCapture log;
    Engine::SceneObject* object = ui.Build(
        Node("Icon", {0, 0}, {64, 64}, {{{"type", "Image"}, {"m_Sprite", "Img/UI/NoSuchIcon"}}}));
    const auto& sprite = object->GetComponent<Engine::Ui::Image>()->GetSprite();
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Img/UI/NoSuchIcon"), std::string::npos) << log.Errors()[0];
    EXPECT_EQ(sprite.texture, Engine::Image::MissingTexture());
}

}  // namespace
