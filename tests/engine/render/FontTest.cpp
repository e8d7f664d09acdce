/*
 * Checks the path from text bytes to drawn quads. UTF-8 is decoded into code points, a font turns
 * code points into glyphs with a place in its atlas, and a sprite batch turns quads and text into
 * vertices grouped in runs by texture. The built-in font keeps most cases independent of installed
 * files, and the one that needs the default font file skips when it is absent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include "engine/render/Font.hpp"
#include "engine/render/SpriteBatch.hpp"

#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

TEST(Utf8, CodePointsAndMalformedBytes) {
    struct Case {
        const char* name;
        std::string text;
        std::u32string expected;
    };
    // Malformed input gives one U+FFFD for each bad byte, not one for the whole sequence: the
    // cut-short "\xE8\xB7" gives two and the surrogate three. The lone continuation is written as
    // two literals because 'a' is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {"ascii", "Ab", U"Ab"},
        {"two bytes", "\xC3\xA9", U"\u00E9"},
        {"three bytes", "\xE8\xB7\x9D\xE7\xA6\xBB", U"\u8DDD\u79BB"},
        {"four bytes", "\xF0\x9F\x9A\x97", U"\U0001F697"},
        {"lone continuation",
         "\x80"
         "a",
         U"\uFFFDa"},
        {"cut short", "a\xE8\xB7", U"a\uFFFD\uFFFD"},
        {"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past unicode", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        std::u32string decoded;
        // The loop has no step of its own: NextCodePoint moves offset forward, and must do so on
        // malformed bytes too or the loop would not end.
        for (std::size_t offset = 0; offset < c.text.size();) {
            decoded.push_back(Engine::NextCodePoint(c.text, offset));
        }
        EXPECT_EQ(decoded, c.expected) << c.name;
    }
}

TEST(Font, TheBuiltInFontDrawsLatinAndShowsOtherCharactersAsBoxes) {
    auto font = Engine::Font::BuiltIn();
    ASSERT_TRUE(font->IsBuiltIn());
    const auto& a = font->GetGlyph(U'A');
    EXPECT_GT(a.size.x, 0.0f);
    EXPECT_GT(a.advance, 0.0f);
    // A space has nothing to draw but still moves the pen.
    EXPECT_EQ(font->GetGlyph(U' ').size, glm::vec2(0.0f));
    EXPECT_GT(font->GetGlyph(U' ').advance, 0.0f);
    const auto& missing = font->GetGlyph(U'\u8DDD');
    // Equal uv means the same spot in the atlas, so the missing character shares the box's
    // picture.
    EXPECT_EQ(missing.uv, font->GetGlyph(Engine::Font::kMissingBox).uv);
    EXPECT_NE(missing.uv, font->GetGlyph(U'?').uv);
    EXPECT_GT(missing.size.x, 0.0f);
    // The glyph's pixels are in the atlas.
    int covered = 0;
    for (int y = 0; y < font->Atlas().Height(); ++y) {
        // Only the 64 leftmost columns are counted, over the full height, so the glyphs must have
        // been placed there.
        for (int x = 0; x < 64; ++x) {
            covered += font->Atlas().At(x, y).a > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(covered, 10);
}

TEST(Font, AMissingFontFileIsAnErrorNamingIt) {
    Testing::TempDir dir;
    std::string error;
    EXPECT_EQ(Engine::Font::Open(dir / "none.ttf", 0, error), nullptr);
    EXPECT_NE(error.find("none.ttf"), std::string::npos) << error;
    std::ofstream(dir / "junk.ttf") << "this is no font";
    // The error string is reused, and the name looked for next differs from the first, so a
    // message left over from the call above cannot pass.
    EXPECT_EQ(Engine::Font::Open(dir / "junk.ttf", 0, error), nullptr);
    EXPECT_NE(error.find("junk.ttf"), std::string::npos) << error;
}

TEST(Font, TheDefaultFontHasChineseGlyphs) {
    if (!std::filesystem::exists(Engine::Font::kDefaultFile)) {
        GTEST_SKIP() << Engine::Font::kDefaultFile << " is not installed (fonts-wqy-microhei)";
    }
    Testing::LogCapture log;
    auto font = Engine::Font::LoadDefault();
    EXPECT_FALSE(font->IsBuiltIn());
    EXPECT_TRUE(log.Errors().empty());
    const auto& distance = font->GetGlyph(U'\u8DDD');
    EXPECT_GT(distance.size.x, 10.0f);
    EXPECT_NE(distance.uv, font->GetGlyph(U'?').uv);
    EXPECT_NEAR(font->MeasureWidth("ab", 16.0f) * 2.0f, font->MeasureWidth("ab", 32.0f), 1e-3f);
    // The width of several lines is that of the widest one, not their sum.
    EXPECT_FLOAT_EQ(font->MeasureWidth("ab\nabab", 16.0f), font->MeasureWidth("abab", 16.0f));
}

TEST(SpriteBatch, QuadsShareADrawWhileTheTextureStaysTheSame) {
    Engine::SpriteBatch batch;
    Engine::Image a(2, 2);
    Engine::Image b(2, 2);
    batch.DrawQuad({0, 0, 10, 10}, &a);
    batch.DrawQuad({10, 0, 10, 10}, &a);
    batch.DrawQuad({20, 0, 10, 10}, &b);
    batch.DrawQuad({30, 0, 10, 10}, &a);
    // A quad takes 6 vertices. The first two share a run of 12, b's run covers 12 to 17, and the
    // last quad starts a new run at 18: going back to a does not join the first run, as that would
    // change the drawing order.
    ASSERT_EQ(batch.Runs().size(), 3u);
    EXPECT_EQ(batch.Runs()[0].count, 12u);
    EXPECT_EQ(batch.Runs()[2].first, 18u);
    EXPECT_EQ(batch.Vertices().size(), 24u);
    EXPECT_EQ(batch.Vertices()[2].position, glm::vec2(10.0f, 10.0f));
    batch.Clear();
    EXPECT_TRUE(batch.Runs().empty());
}

TEST(SpriteBatch, TextStartsANewLineAtNewlineAndReportsItsWidth) {
    auto font = Engine::Font::BuiltIn();
    Engine::SpriteBatch batch;
    float width = batch.DrawText(*font, {100.0f, 50.0f}, "AB\nC", 24.0f);
    EXPECT_NEAR(width, font->MeasureWidth("AB", 24.0f), 1e-3f);
    ASSERT_EQ(batch.Runs().size(), 1u);
    // Three glyphs of 6 vertices; the newline adds none, so 'C' starts at vertex 12.
    ASSERT_EQ(batch.Vertices().size(), 18u);
    // 'C' starts back at the left, one line lower.
    EXPECT_NEAR(batch.Vertices()[12].position.x, 100.0f, 1e-3f);
    // y grows downwards: the first line starts at 50 and the next one 24 lower, at 74.
    EXPECT_GE(batch.Vertices()[12].position.y, 74.0f);
    EXPECT_LT(batch.Vertices()[0].position.y, 74.0f);
}

}  // namespace
