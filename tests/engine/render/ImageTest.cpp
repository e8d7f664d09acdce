/*
 * Checks images in memory, as PNG bytes and as textures loaded from the content folder. Known
 * pixels come from two generators, a gradient whose values tell the coordinates and repeatable
 * noise. Besides the engine's own encoder, a small PNG writer here builds files with a chosen
 * filter per row, so that the decoder meets filters and chunk splits the encoder might not
 * produce. The texture cases point the process-wide content root at a temporary folder and count
 * the errors logged.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

#include "engine/assets/Assets.hpp"
#include "engine/platform/Files.hpp"
#include "engine/render/Image.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

// A pixel tells where it came from: (2, 1) is (20, 20, 128, 255), so a swapped or shifted row
// shows up. Channels are bytes, so green wraps from y = 13 on, where 260 is stored as 4.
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

// Noise, so that every predictor is wrong by something and sums wrap around.
Engine::Image Noise(int width, int height) {
    Engine::Image image(width, height);
    // A fixed start makes the noise the same in each run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (std::uint8_t& value : image.MutablePixels()) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps.
        value = static_cast<std::uint8_t>(state >> 24);
    }
    return image;
}

// Gives the value a PNG row filter expects for a byte, from the same channel of the pixels to the
// left, above, and above left. The caller stores only the difference from it.
int Predict(int filter, int left, int up, int upLeft) {
    switch (filter) {
        case 1:
            return left;
        case 2:
            return up;
        case 3:
            // The sum is made in int, so 255 and 254 give 254 instead of wrapping at a byte first.
            return (left + up) / 2;
        case 4: {
            const int estimate = left + up - upLeft;
            const int a = std::abs(estimate - left);
            const int b = std::abs(estimate - up);
            const int c = std::abs(estimate - upLeft);
            // Picks the neighbour closest to the estimate, with ties going to left, then up. Left
            // 10, up 25 and upLeft 20 give the estimate 15, which is 5 from both left and upLeft,
            // and left wins. The order must match the decoder's, or the pixels drift from there
            // on.
            return a <= b && a <= c ? left : b <= c ? up : upLeft;
        }
        default:
            // Filter 0 stores bytes as they are. An unknown number lands here as well, which lets
            // a case write a row whose only fault is its filter byte.
            return 0;
    }
}

// Lays out one PNG chunk: length, type, data, checksum. Both numbers are written high byte first,
// so a length of 13 becomes 00 00 00 0D.
std::string Chunk(const char* type, const std::string& data) {
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk += static_cast<char>((data.size() >> shift) & 0xff);
    }
    // The checksum covers the type and the data, while the length above counts the data alone.
    const std::string body = type + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    chunk += body;
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk += static_cast<char>((crc >> shift) & 0xff);
    }
    return chunk;
}

// An RGBA PNG of the image with row y filtered by filterOfRow(y), as an encoder may choose,
// its compressed pixels split over two IDAT chunks.
template <typename FilterOfRow>
std::string FilteredPng(const Engine::Image& image, FilterOfRow filterOfRow) {
    const int width = image.Width();
    std::string rows;
    for (int y = 0; y < image.Height(); ++y) {
        const int filter = filterOfRow(y);
        // The row's filter number goes in front of its pixels, making a row 1 + 4 * width bytes
        // long.
        rows += static_cast<char>(filter);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) {
                    // Neighbours beyond the left or top edge count as 0, as the PNG format has it.
                    // Predictions use the image's own pixels, not the filtered bytes, because the
                    // decoder has restored those neighbours by the time it needs them.
                    return px < 0 || py < 0 ? 0 : image.At(px, py)[c];
                };
                const int predicted = Predict(filter, at(x - 1, y), at(x, y - 1), at(x - 1, y - 1));
                // The difference is kept modulo 256: 3 with a prediction of 10 is stored as 249,
                // and the decoder's 249 + 10 = 259 wraps back to 3.
                rows += static_cast<char>((image.At(x, y)[c] - predicted) & 0xff);
            }
        }
    }
    std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
    // Goes in as the room available and comes out as the bytes written, to which the buffer is
    // then cut.
    uLongf packedSize = packed.size();
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    std::string header;
    for (int side : {width, image.Height()}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            header += static_cast<char>((side >> shift) & 0xff);
        }
    }
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. With the two sides before it the header is 13 bytes.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    // The cut falls inside one zlib stream, so the decoder has to join the chunks before it
    // unpacks them.
    const std::size_t half = packed.size() / 2;
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
           Chunk("IDAT", packed.substr(0, half)) + Chunk("IDAT", packed.substr(half)) +
           Chunk("IEND", "");
}

TEST(Image, EveryRowFilterOfAPngDecodesToTheSamePixels) {
    const Engine::Image original = Noise(9, 7);
    // The last case gives rows 0 to 6 the filters 2, 3, 4, 0, 1, 2, 3, so its top row is filtered
    // by "up" with nothing above it.
    const struct {
        const char* name;
        int (*filterOfRow)(int);
    } cases[] = {
        {"none", [](int) { return 0; }},  {"left", [](int) { return 1; }},
        {"up", [](int) { return 2; }},    {"average", [](int) { return 3; }},
        {"Paeth", [](int) { return 4; }}, {"each row another", [](int y) { return (y + 2) % 5; }},
    };
    for (const auto& c : cases) {
        const std::string png = FilteredPng(original, c.filterOfRow);
        std::string error;
        auto decoded = Engine::Image::Decode(
            std::span(reinterpret_cast<const unsigned char*>(png.data()), png.size()), error);
        ASSERT_NE(decoded, nullptr) << c.name << ": " << error;
        // The sizes are asserted because std::equal below reads as many bytes from the decoded
        // image as the original has.
        ASSERT_EQ(decoded->Width(), 9) << c.name;
        ASSERT_EQ(decoded->Height(), 7) << c.name;
        EXPECT_TRUE(std::equal(original.Pixels().begin(), original.Pixels().end(),
                               decoded->Pixels().begin()))
            << c.name;
    }
}

TEST(Image, APngCutShortOrWithAnUnknownRowFilterDoesNotDecode) {
    const Engine::Image original = Noise(6, 4);
    const std::string whole = FilteredPng(original, [](int) { return 4; });
    // Keeps the first IDAT's four type bytes and 8 bytes of its data, so the chunk's length
    // promises more than follows.
    const std::string cut = whole.substr(0, whole.find("IDAT") + 12);
    // Row 2 carries the filter number 5, one past the last known. Checksums and compression are
    // sound, so only the filter check can refuse it.
    const std::string unknownFilter = FilteredPng(original, [](int y) { return y == 2 ? 5 : 1; });
    for (const std::string& png : {cut, unknownFilter}) {
        std::string error;
        EXPECT_EQ(
            Engine::Image::Decode(
                std::span(reinterpret_cast<const unsigned char*>(png.data()), png.size()), error),
            nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST(Image, FlippingSwapsRowsAndCountsAsAChange) {
    Engine::Image image = Gradient(3, 3);
    const auto revision = image.Revision();
    image.FlipVertically();
    // Green is 20 * y, so 40 in the top row shows that it was row 2; the middle row stays where it
    // is.
    EXPECT_EQ(image.At(1, 0), glm::u8vec4(10, 40, 128, 255));
    EXPECT_EQ(image.At(1, 2), glm::u8vec4(10, 0, 128, 255));
    EXPECT_GT(image.Revision(), revision);
}

TEST(Image, ReadsOutsideAndPixelListsOfTheWrongSizeAreSafe) {
    Engine::Image image(2, 2, glm::u8vec4(9));
    EXPECT_EQ(image.At(-1, 0), glm::u8vec4(0));
    EXPECT_EQ(image.At(2, 1), glm::u8vec4(0));
    image.Set(5, 5, glm::u8vec4(1));
    // 4 x 4 pixels need 64 bytes. A list of another length gives an empty image rather than a
    // partly filled one.
    EXPECT_TRUE(Engine::Image(4, 4, std::vector<std::uint8_t>(10)).Empty());
    EXPECT_TRUE(Engine::Image(-3, 4).Empty());
}

TEST(Image, GarbageDoesNotDecode) {
    std::string error;
    // Starts like the PNG signature and then departs from it.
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
    // An image without pixels is refused as well, though this path could be written.
    EXPECT_TRUE(Engine::Image().WritePng(dir / "empty.png").has_value());
}

// Textures come from the content folder; a missing or broken one is reported by name once and
// drawn as the checker.
class TextureFiles : public ::testing::Test {
  protected:
    // The old root is read in the initializer list, before the body replaces it.
    TextureFiles() : m_OldRoot(Engine::Assets::ContentRoot()) {
        Engine::Assets::SetContentRoot(m_Content.Path());
        std::filesystem::create_directories(m_Content / "Img");
    }
    // The body runs before the members are destroyed, so the root is put back while the temporary
    // folder's object still exists.
    ~TextureFiles() override { Engine::Assets::SetContentRoot(m_OldRoot); }

    Testing::TempDir m_Content;
    std::filesystem::path m_OldRoot;
};

TEST_F(TextureFiles, APngInTheContentFolderLoadsOnceAndIsShared) {
    ASSERT_FALSE(Gradient(4, 4).WritePng(m_Content / "Img" / "Stripes.png"));
    auto first = Engine::LoadTexture("Img/Stripes");
    auto second = Engine::LoadTexture("Img/Stripes");
    ASSERT_NE(first, nullptr);
    // These are pointers: the second load must hand out the same image, not an equal copy.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->At(2, 1), glm::u8vec4(20, 20, 128, 255));
}

TEST_F(TextureFiles, MissingAndBrokenTexturesBecomeTheCheckerWithOneErrorEach) {
    ASSERT_FALSE(Engine::Files::WriteAtomically(m_Content / "Img" / "Broken.png", "not a png"));
    for (const char* path : {"Img/Nowhere", "Img/Broken"}) {
        // A new capture for each path, so that the single error counted below belongs to both
        // loads of that one path.
        Testing::LogCapture log;
        EXPECT_EQ(Engine::LoadTexture(path), Engine::Image::MissingTexture());
        EXPECT_EQ(Engine::LoadTexture(path), Engine::Image::MissingTexture());
        ASSERT_EQ(log.Errors().size(), 1u) << path;
        // Dropping the first 4 characters, "Img/", leaves the bare name to look for.
        EXPECT_NE(log.Errors()[0].find(std::string(path).substr(4)), std::string::npos)
            << log.Errors()[0];
    }
    auto checker = Engine::Image::MissingTexture();
    EXPECT_EQ(checker->At(0, 0), glm::u8vec4(255, 0, 255, 255));
    EXPECT_EQ(checker->At(8, 0), glm::u8vec4(0, 0, 0, 255));
}

// A texture is decoded when it is first drawn; pixels damaged behind a sound header are found
// then, and the picture keeps its size.
TEST_F(TextureFiles, DamagedPixelsBehindASoundHeaderReadAsTheCheckerAtThePicturesSize) {
    std::string png = Gradient(24, 16).EncodePng();
    const std::size_t data = png.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    // Overwrites the first 8 data bytes of the chunk, right after its type, without changing the
    // file's length. The header chunk before it stays readable, so the size is still known.
    png.replace(data + 4, 8, 8, '\xff');
    ASSERT_FALSE(Engine::Files::WriteAtomically(m_Content / "Img" / "Damaged.png", png));
    Testing::LogCapture log;
    auto texture = Engine::LoadTexture("Img/Damaged");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 24);
    EXPECT_EQ(texture->Height(), 16);
    EXPECT_EQ(texture->At(0, 0), glm::u8vec4(255, 0, 255, 255));
    EXPECT_EQ(texture->At(8, 0), glm::u8vec4(0, 0, 0, 255));
    EXPECT_EQ(texture->Pixels().size(), 24u * 16u * 4u);
    // Counted after the reads, since the damage comes to light only when pixels are asked for;
    // several reads still give one error.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Damaged.png"), std::string::npos) << log.Errors()[0];
}

}  // namespace
