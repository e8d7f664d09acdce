// The sprite-sheet tool run as the build runs it, on SVG folders in a temporary content folder.

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/platform/Files.hpp"
#include "engine/render/Image.hpp"
#include "tests/support/Command.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Testing::ShellQuoted;

Testing::CommandOutcome RunTool(const std::filesystem::path& content,
                                const std::filesystem::path& out) {
    // Standard error joins the captured text, so the tests see the tool's complaints whichever
    // stream carries them.
    return Testing::RunCommand(
        ShellQuoted(Testing::BuildDir() / "tools" / "sprites" / "spritesheet") + " " +
        ShellQuoted(content) + " " + ShellQuoted(out) + " 2>&1");
}

void Put(const std::filesystem::path& file, const std::string& text) {
    // WriteAtomically returns an error or nothing, so false means written. The tests create no
    // folders first and rely on this call for that. A failure here ends Put but not the test that
    // called it.
    ASSERT_FALSE(Engine::Files::WriteAtomically(file, text));
}

std::string Box(int width, int height, const char* colour) {
    // The rectangle covers the whole picture, so any texel of the drawn sprite, corners included,
    // must have the colour.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) +
           "\"><rect width=\"100%\" height=\"100%\" fill=\"" + colour + "\"/></svg>";
}

// Gives null both for a file that cannot be read and for one that does not decode; the reason is
// dropped, so callers must check the result.
std::shared_ptr<Engine::Image> ReadPng(const std::filesystem::path& file) {
    const auto bytes = Engine::Files::ReadAll(file);
    std::string error;
    return bytes ? Engine::Image::Decode(
                       std::span(reinterpret_cast<const unsigned char*>(bytes->data()),
                                 bytes->size()),
                       error)
                 : nullptr;
}

TEST(SpriteSheetTool, DrawsTheListedPicturesInOrderAndACheckerForABrokenOne) {
    Testing::TempDir content;
    Testing::TempDir out;
    // One folder of pictures makes one sheet: Img/Parts becomes Img/Parts.png and
    // Img/Parts.atlas.json in the output folder.
    const auto folder = content / "Img" / "Parts";
    // The list covers both ways to name a sprite, a plain string and an object with a border, and
    // "Gone" has no SVG file at all.
    Put(folder / "Sheet.json",
        R"({"scale": 2, "sprites": ["Red", {"name": "Panel", "border": [4, 3, 2, 1]}, "Gone"]})");
    Put(folder / "Red.svg", Box(10, 6, "#ff0000"));
    Put(folder / "Panel.svg", Box(12, 12, "#0000ff"));
    Put(folder / "Blue.svg", Box(4, 4, "#0000ff"));
    // The tag is cut off before it closes, so this file cannot be parsed.
    Put(folder / "Broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\"");
    const auto run = RunTool(content.Path(), out.Path());
    // A bad picture makes the exit code 1, yet the sheet and atlas are still written, as the
    // checks below need them.
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("Broken.svg"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Gone.svg: missing"), std::string::npos) << run.out;

    std::ifstream atlasFile(out / "Img" / "Parts.atlas.json");
    // With exceptions off, missing or broken JSON gives a value that is not an object, so the
    // assertion below can show the tool's output.
    const nlohmann::json atlas = nlohmann::json::parse(atlasFile, nullptr, false);
    ASSERT_TRUE(atlas.is_object()) << run.out;
    const auto sheet = ReadPng(out / "Img" / "Parts.png");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(atlas["width"], sheet->Width());
    EXPECT_EQ(atlas["height"], sheet->Height());
    std::vector<std::string> names;
    for (const auto& sprite : atlas["sprites"]) {
        names.push_back(sprite["name"]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Red", "Panel", "Gone", "Blue", "Broken"}))
        << "listed first, then the others by name";
    const auto& red = atlas["sprites"][0];
    // The size stays in the SVG's own units, while the rect is in sheet pixels: 10 by 6 at scale 2
    // takes 20 by 12.
    EXPECT_EQ(red["size"], nlohmann::json({10, 6}));
    EXPECT_EQ(red["rect"][2], 20) << "two pixels a unit";
    EXPECT_EQ(red["rect"][3], 12);
    EXPECT_EQ(atlas["sprites"][1]["border"], nlohmann::json({4, 3, 2, 1}));
    // Offsets count from the sprite's own corner in the sheet, so the checks do not depend on
    // where the packing puts it.
    auto texel = [&](const nlohmann::json& sprite, int dx, int dy) {
        return sheet->At(sprite["rect"][0].get<int>() + dx, sprite["rect"][1].get<int>() + dy);
    };
    EXPECT_EQ(texel(red, 0, 0), glm::u8vec4(255, 0, 0, 255));
    // The far corner of the 20 by 12 rect, which shows that the picture fills all of it.
    EXPECT_EQ(texel(red, 19, 11), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(texel(atlas["sprites"][3], 3, 3), glm::u8vec4(0, 0, 255, 255));
    for (std::size_t broken : {2u, 4u}) {
        EXPECT_EQ(texel(atlas["sprites"][broken], 1, 1), glm::u8vec4(255, 0, 255, 255))
            << atlas["sprites"][broken]["name"];
        EXPECT_EQ(atlas["sprites"][broken]["border"], nlohmann::json({0, 0, 0, 0}));
    }
}

// Every picture the game ships draws without an error.
TEST(SpriteSheetTool, TheGamesPicturesAllDraw) {
    Testing::TempDir out;
    const auto run = RunTool(Testing::ContentDir(), out.Path());
    EXPECT_EQ(run.code, 0) << run.out;
    // Any output fails the test, so a warning that leaves the exit code at 0 is noticed too.
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(std::filesystem::exists(out / "Img" / "UI.atlas.json"));
}

}  // namespace
