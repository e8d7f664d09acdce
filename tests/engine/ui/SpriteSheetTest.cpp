// Sprites by name from a sheet's atlas, and what a broken or missing sheet draws.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.hpp"
#include "engine/platform/Files.hpp"
#include "engine/render/Image.hpp"
#include "engine/ui/SpriteSheet.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Engine::Ui::Sprite;
using Engine::Ui::SpriteSheet;

// A content folder of its own holding sheets as the build writes them.
class SpriteSheetFiles : public ::testing::Test {
  protected:
    // The content root is shared by the whole process, so the old one is kept to be put back
    // later. Members are built in declaration order, so m_Content exists before the body points
    // the root at it.
    SpriteSheetFiles() : m_OldRoot(Engine::Assets::ContentRoot()) {
        Engine::Assets::SetContentRoot(m_Content.Path());
    }
    // This body runs before the members are destroyed, so the root has already left the temporary
    // folder when m_Content goes.
    ~SpriteSheetFiles() override { Engine::Assets::SetContentRoot(m_OldRoot); }

    // A 64 x 32 sheet: a red 16 x 8 sprite at (4, 4) drawn at two pixels a unit, and a green one.
    void WriteSheet(const std::string& path, nlohmann::json sprites = nullptr) {
        // The two blocks fill x 4 to 19 and x 24 to 39, both over y 4 to 11, matching the default
        // rects below.
        Engine::Image image(64, 32);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                image.Set(4 + x, 4 + y, {255, 0, 0, 255});
                image.Set(24 + x, 4 + y, {0, 255, 0, 255});
            }
        }
        // A failed ASSERT returns from this helper only; the calling test carries on after it.
        ASSERT_FALSE(image.WritePng(m_Content / (path + ".png")));
        // Null stands for the default pair. An empty array is not null, so it would be written as
        // a sheet without sprites.
        if (sprites.is_null()) {
            // The rect is in pixels and the size in units: 16 x 8 pixels shown as 8 x 4 units.
            sprites = {{{"name", "Red"}, {"rect", {4, 4, 16, 8}}, {"size", {8, 4}}},
                       {{"name", "Green"},
                        {"rect", {24, 4, 16, 8}},
                        {"size", {8, 4}},
                        {"border", {2, 1, 2, 1}}}};
        }
        const nlohmann::json atlas = {
            {"texture", path}, {"width", 64}, {"height", 32}, {"sprites", sprites}};
        ASSERT_FALSE(
            Engine::Files::WriteAtomically(m_Content / (path + ".atlas.json"), atlas.dump()));
    }

    Testing::TempDir m_Content;
    std::filesystem::path m_OldRoot;
    Testing::LogCapture m_Log;
};

TEST_F(SpriteSheetFiles, ASpriteByNameShowsItsPartOfTheSheetAtItsOwnSize) {
    // The folder has to exist before WriteSheet puts the image and its atlas there.
    std::filesystem::create_directories(m_Content / "Img");
    WriteSheet("Img/Parts");
    const Sprite red = Sprite::Load("Img/Parts/Red");
    const Sprite green = Sprite::Load("Img/Parts/Green");
    ASSERT_FALSE(red.Empty());
    EXPECT_EQ(red.texture, green.texture) << "one texture for the sheet";
    EXPECT_EQ(red.Size(), glm::vec2(8, 4));
    // The rect turned into edges and divided by the sheet: left 4/64, top 4/32, right (4 + 16)/64,
    // bottom (4 + 8)/32.
    EXPECT_EQ(red.uv, glm::vec4(4.0f / 64, 4.0f / 32, 20.0f / 64, 12.0f / 32));
    EXPECT_EQ(green.border, glm::vec4(2, 1, 2, 1));
    // One texel inside the corner: 4/64 * 64 + 1 = 5 across and 4/32 * 32 + 1 = 5 down, which lies
    // in the red block.
    const glm::ivec2 texel(red.uv.x * 64 + 1, red.uv.y * 32 + 1);
    EXPECT_EQ(red.texture->At(texel.x, texel.y), glm::u8vec4(255, 0, 0, 255));
    const auto sheet = SpriteSheet::Find("Img/Parts");
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->Sprites().size(), 2u);
    EXPECT_EQ(sheet->Sprites()[0].path, "Img/Parts/Red") << "the atlas's order";
    EXPECT_EQ(sheet->Sprites()[1].path, "Img/Parts/Green");
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(SpriteSheetFiles, WhatCannotBeFoundIsOneErrorNamingItAndTheChecker) {
    struct Case {
        const char* name;
        const char* sprite;
        const char* named;  // in the one error
    };
    // This makes Img as well, which the sheets written next need.
    std::filesystem::create_directories(m_Content / "Img" / "Unbuilt");
    ASSERT_FALSE(Engine::Files::WriteAtomically(m_Content / "Img" / "Unbuilt" / "Sheet.json",
                                                R"({"sprites": []})"));
    WriteSheet("Img/Parts");
    // The rect begins inside the image but ends at 60 + 16 = 76, past the width of 64.
    WriteSheet("Img/Outside", {{{"name", "Far"}, {"rect", {60, 4, 16, 8}}, {"size", {8, 4}}}});
    ASSERT_FALSE(
        Engine::Files::WriteAtomically(m_Content / "Img" / "Garbled.atlas.json", "{\"sprites\":"));
    const Case cases[] = {
        {"a name the sheet lacks", "Img/Parts/Blue", "Blue"},
        {"a sheet whose folder was not built", "Img/Unbuilt/Any", "Img/Unbuilt"},
        {"a sprite outside its sheet", "Img/Outside/Far", "Img/Outside"},
        {"an atlas that is not JSON", "Img/Garbled/Any", "Img/Garbled"},
        {"neither a sheet nor a texture", "Img/Nowhere/Any", "Img/Nowhere/Any"},
    };
    for (const Case& c : cases) {
        m_Log.Clear();
        // The second load must draw the checker again without adding another error, so a sprite
        // asked for repeatedly does not flood the log.
        for (int twice = 0; twice < 2; ++twice) {
            const Sprite sprite = Sprite::Load(c.sprite);
            EXPECT_EQ(sprite.texture, Engine::Image::MissingTexture()) << c.name;
        }
        const auto errors = m_Log.Errors();
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_NE(errors[0].find(c.named), std::string::npos) << c.name << ": " << errors[0];
    }
}

TEST_F(SpriteSheetFiles, APathOutsideAnySheetIsAPlainTexture) {
    std::filesystem::create_directories(m_Content / "Img");
    ASSERT_FALSE(
        Engine::Image(6, 3, glm::u8vec4(0, 0, 255, 255)).WritePng(m_Content / "Img" / "Road.png"));
    const Sprite road = Sprite::Load("Img/Road");
    ASSERT_NE(road.texture, nullptr);
    // With no atlas to give a size, each pixel counts as one unit and the uv spans the whole
    // image.
    EXPECT_EQ(road.Size(), glm::vec2(6, 3));
    EXPECT_EQ(road.uv, glm::vec4(0, 0, 1, 1));
    EXPECT_TRUE(m_Log.Errors().empty());
}

}  // namespace
