#include <gtest/gtest.h>

#include "engine/assets/Assets.hpp"
#include "engine/platform/Files.hpp"
#include "engine/render/Image.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

Engine::Image Gradient(int width, int height) {
    Engine::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.Set(x, y, glm::u8vec4(x * 10, y * 20, 128, 255));
        }
    }
    return image;
}

TEST(Image, PngBytesDecodeToTheSamePixels) {
    const Engine::Image original = Gradient(7, 5);
    std::string png = original.EncodePng();
    ASSERT_FALSE(png.empty());
    std::string error;
    auto decoded = Engine::Image::Decode(
        std::span(reinterpret_cast<const unsigned char*>(png.data()), png.size()), error);
    ASSERT_NE(decoded, nullptr) << error;
    EXPECT_EQ(decoded->Width(), 7);
    EXPECT_EQ(decoded->Height(), 5);
    EXPECT_TRUE(
        std::equal(original.Pixels().begin(), original.Pixels().end(), decoded->Pixels().begin()));
}

TEST(Image, FlippingSwapsRowsAndCountsAsAChange) {
    Engine::Image image = Gradient(3, 3);
    const auto revision = image.Revision();
    image.FlipVertically();
    EXPECT_EQ(image.At(1, 0), glm::u8vec4(10, 40, 128, 255));
    EXPECT_EQ(image.At(1, 2), glm::u8vec4(10, 0, 128, 255));
    EXPECT_GT(image.Revision(), revision);
}

TEST(Image, ReadsOutsideAndPixelListsOfTheWrongSizeAreSafe) {
    Engine::Image image(2, 2, glm::u8vec4(9));
    EXPECT_EQ(image.At(-1, 0), glm::u8vec4(0));
    EXPECT_EQ(image.At(2, 1), glm::u8vec4(0));
    image.Set(5, 5, glm::u8vec4(1));
    EXPECT_TRUE(Engine::Image(4, 4, std::vector<std::uint8_t>(10)).Empty());
    EXPECT_TRUE(Engine::Image(-3, 4).Empty());
}

TEST(Image, GarbageDoesNotDecode) {
    std::string error;
    const unsigned char junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_EQ(Engine::Image::Decode(junk, error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(Image, WritingIntoAnImpossiblePlaceIsAnErrorNamingIt) {
    Testing::TempDir dir;
    ASSERT_FALSE(Engine::Files::WriteAtomically(dir / "file", "x"));
    auto error = Gradient(2, 2).WritePng(dir / "file" / "shot.png");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("shot.png"), std::string::npos) << *error;
    EXPECT_TRUE(Engine::Image().WritePng(dir / "empty.png").has_value());
}

// Textures come from the content folder; a missing or broken one is reported by name once and
// drawn as the checker.
class TextureFiles : public ::testing::Test {
  protected:
    TextureFiles() : m_OldRoot(Engine::Assets::ContentRoot()) {
        Engine::Assets::SetContentRoot(m_Content.Path());
        std::filesystem::create_directories(m_Content / "Img");
    }
    ~TextureFiles() override { Engine::Assets::SetContentRoot(m_OldRoot); }

    Testing::TempDir m_Content;
    std::filesystem::path m_OldRoot;
};

TEST_F(TextureFiles, APngInTheContentFolderLoadsOnceAndIsShared) {
    ASSERT_FALSE(Gradient(4, 4).WritePng(m_Content / "Img" / "Stripes.png"));
    auto first = Engine::LoadTexture("Img/Stripes");
    auto second = Engine::LoadTexture("Img/Stripes");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->At(2, 1), glm::u8vec4(20, 20, 128, 255));
}

TEST_F(TextureFiles, MissingAndBrokenTexturesBecomeTheCheckerWithOneErrorEach) {
    ASSERT_FALSE(Engine::Files::WriteAtomically(m_Content / "Img" / "Broken.png", "not a png"));
    for (const char* path : {"Img/Nowhere", "Img/Broken"}) {
        Testing::LogCapture log;
        EXPECT_EQ(Engine::LoadTexture(path), Engine::Image::MissingTexture());
        EXPECT_EQ(Engine::LoadTexture(path), Engine::Image::MissingTexture());
        ASSERT_EQ(log.Errors().size(), 1u) << path;
        EXPECT_NE(log.Errors()[0].find(std::string(path).substr(4)), std::string::npos)
            << log.Errors()[0];
    }
    auto checker = Engine::Image::MissingTexture();
    EXPECT_EQ(checker->At(0, 0), glm::u8vec4(255, 0, 255, 255));
    EXPECT_EQ(checker->At(8, 0), glm::u8vec4(0, 0, 0, 255));
}

}  // namespace
