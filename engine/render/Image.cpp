/*
 * Holds RGBA pictures, decodes them from memory, writes them as PNG and caches textures by file.
 * LoadTexture() finds and reads a file and passes its bytes to DecodeWhenRead(), which takes only
 * the size from the header; DecodeNow() later turns the kept bytes into pixels. Decode() tries the
 * zlib path for plain PNGs first and leaves other pictures to stb_image. A texture that fails at
 * any of these stages becomes a magenta checker, so LoadTexture() does not return null.
 */
#include "engine/render/Image.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "engine/assets/Assets.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/Files.hpp"

#include <zlib.h>

// Static linkage keeps these copies of stb private to this file, so another module may embed
// its own without clashing symbols. GCC's optimiser, inlining stb's reader at -O3, sees a field
// as maybe-uninitialised that stb sets before use; the warning is about stb, not us.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace Engine {

namespace {

// The counter is atomic, so images made on different threads get different ids. Ids start at 1.
std::uint64_t NextImageId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// Widening before the product avoids int overflow: 50000 × 50000 is 2.5 billion, more than an int
// holds.
std::size_t PixelCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// The magenta and black checker of a missing or broken picture.
glm::u8vec4 CheckerAt(int x, int y) {
    constexpr int kSquare = 8;
    // Pixel (9, 3) lies in square (1, 0), whose odd sum makes it black.
    const bool magenta = ((x / kSquare) + (y / kSquare)) % 2 == 0;
    return magenta ? glm::u8vec4(255, 0, 255, 255) : glm::u8vec4(0, 0, 0, 255);
}

// PNG stores numbers with the highest byte first, so 00 00 01 00 reads as 256. Shifting single
// bytes works for any alignment and byte order of the machine.
std::uint32_t BigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// A PNG filter's predictor from the left, upper and upper-left bytes.
std::uint8_t Paeth(int left, int up, int upLeft) {
    // Picks the neighbour nearest to the estimate; ties go to left, then up, an order the format
    // fixes. Left 10, up 20 and upper-left 12 estimate 18, at distances 8, 2 and 6, so up is
    // chosen.
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// NotPlain sends Decode() on to stb_image; Broken ends the decoding with an error and no second
// attempt.
enum class PngResult { NotPlain, Decoded, Broken };

// 8-bit RGBA PNG pictures, not interlaced (what the build's sprite sheets and our screenshots
// are), decoded by zlib straight into the pixel list, each row unfiltered in place: a large
// picture then costs its pixels' memory once, where stb_image holds several copies of it, each
// of them fresh memory the system has to hand over page by page. Any other PNG or format is
// not plain, for stb_image.
PngResult DecodePlainPng(std::span<const unsigned char> bytes, int& width, int& height,
                         std::vector<std::uint8_t>& pixels, std::string& error) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature 8, chunk length and type 8, header data 13: 29 bytes. The 4 added where this is
    // used are the chunk's checksum, so the next chunk starts at byte 33.
    constexpr std::size_t kHeader = 8 + 8 + 13;
    if (bytes.size() < kHeader + 4 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0 || BigEndian32(bytes.data() + 8) != 13) {
        return PngResult::NotPlain;
    }
    const unsigned char* header = bytes.data() + 16;
    const std::uint32_t wide = BigEndian32(header);
    const std::uint32_t high = BigEndian32(header + 4);
    // Bit depth 8, colour type 6 (RGBA), standard compression and filters, no interlace.
    constexpr std::uint32_t kMaxSide = 1u << 24;
    if (header[8] != 8 || header[9] != 6 || header[10] != 0 || header[11] != 0 || header[12] != 0 ||
        wide == 0 || high == 0 || wide > kMaxSide || high > kMaxSide) {
        return PngResult::NotPlain;
    }
    const std::size_t row = static_cast<std::size_t>(wide) * 4;
    // Each row has one filter byte before its pixels: a picture 3 wide and 2 high has rows of 12
    // bytes and needs 13 × 2 = 26.
    const std::size_t filtered = (row + 1) * high;
    // Dividing back reveals a product that wrapped where size_t has 32 bits. The upper limit also
    // keeps the size within zlib's 32-bit counter.
    if (filtered / high != row + 1 || filtered > static_cast<std::size_t>(INT32_MAX)) {
        return PngResult::NotPlain;
    }
    pixels.resize(filtered);
    // The zeroed stream makes zlib use its default allocator.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        error = "zlib cannot start";
        return PngResult::Broken;
    }
    // The output space is set once to the exact size expected, so a stream holding more cannot
    // write past it and does not reach its end.
    stream.next_out = pixels.data();
    stream.avail_out = static_cast<uInt>(filtered);
    int status = Z_OK;
    // A chunk has 12 bytes besides its data: length, type and checksum. The loop also stops when
    // zlib reports the end of the stream or an error.
    for (std::size_t at = kHeader + 4; status == Z_OK && at + 12 <= bytes.size();) {
        const std::uint32_t length = BigEndian32(bytes.data() + at);
        const unsigned char* type = bytes.data() + at + 4;
        // The loop condition guarantees at + 12 <= size, so this subtraction cannot wrap, whereas
        // adding an arbitrary length to the position could.
        if (length > bytes.size() - at - 12) {
            break;
        }
        if (std::memcmp(type, "IDAT", 4) == 0) {
            // One compressed stream may be split over several IDAT chunks; inflate() keeps its
            // state and goes on where the last one ended. The cast is needed because zlib's input
            // pointer is not const by default.
            stream.next_in = const_cast<unsigned char*>(type + 4);
            stream.avail_in = length;
            status = inflate(&stream, Z_NO_FLUSH);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    // Both tests are needed: a stream can end properly and still hold too few rows.
    const bool complete = status == Z_STREAM_END && stream.total_out == filtered;
    // Released before the result is tested, so both outcomes free zlib's state.
    inflateEnd(&stream);
    if (!complete) {
        error = "its compressed pixels are damaged or cut short";
        return PngResult::Broken;
    }
    // Row y's filter byte and bytes lie y + 1 bytes behind where its pixels go, so each byte is
    // read before anything is written over it; the row above is already final.
    constexpr std::size_t kPixel = 4;
    for (std::size_t y = 0; y < high; ++y) {
        // With rows of 12 bytes, row 1 has its filter at byte 13 and its input from byte 14, while
        // its pixels go to byte 12.
        const std::uint8_t* in = pixels.data() + y * (row + 1);
        const std::uint8_t filter = *in++;
        std::uint8_t* line = pixels.data() + y * row;
        // In the first row this points at the row itself and is not read: the filters that use it
        // are handled separately just below.
        const std::uint8_t* above = y > 0 ? line - row : line;
        // Filters add modulo 256, so 250 + 10 gives 4.
        auto sum = [](std::uint8_t value, int predicted) {
            return static_cast<std::uint8_t>(value + predicted);
        };
        if (y == 0 && (filter == 2 || filter == 3 || filter == 4)) {
            // Nothing above the first row: "up" adds nothing, the rest lean on the left only.
            for (std::size_t i = 0; i < row; ++i) {
                const int left = i >= kPixel ? line[i - kPixel] : 0;
                // With zeros above, the average is left / 2, and the filter 4 predictor estimates
                // left exactly and so picks it.
                line[i] = sum(in[i], filter == 2 ? 0 : filter == 3 ? left / 2 : left);
            }
            continue;
        }
        switch (filter) {
            case 0:
                // Source and target overlap, which memcpy does not allow.
                std::memmove(line, in, row);
                break;
            case 1:
                for (std::size_t i = 0; i < row; ++i) {
                    line[i] = sum(in[i], i >= kPixel ? line[i - kPixel] : 0);
                }
                break;
            case 2:
                for (std::size_t i = 0; i < row; ++i) {
                    line[i] = sum(in[i], above[i]);
                }
                break;
            case 3:
                for (std::size_t i = 0; i < row; ++i) {
                    const int left = i >= kPixel ? line[i - kPixel] : 0;
                    // The sum is formed as int, so 200 and 100 average to 150 without wrapping
                    // first.
                    line[i] = sum(in[i], (left + above[i]) / 2);
                }
                break;
            case 4:
                // The first pixel has nothing to its left; with left and upper-left at 0 the
                // predictor comes out as up.
                for (std::size_t i = 0; i < kPixel; ++i) {
                    line[i] = sum(in[i], above[i]);
                }
                for (std::size_t i = kPixel; i < row; ++i) {
                    line[i] = sum(in[i], Paeth(line[i - kPixel], above[i], above[i - kPixel]));
                }
                break;
            default:
                error = "row " + std::to_string(y) + " has an unknown filter";
                return PngResult::Broken;
        }
    }
    // Drops the spare byte per row left at the end by the unfiltering.
    pixels.resize(row * high);
    width = static_cast<int>(wide);
    height = static_cast<int>(high);
    return PngResult::Decoded;
}

}  // namespace

Image::Image() : m_Id(NextImageId()) {}

// Negative sides become 0. The pixel list is sized from the clamped members, so they must be
// declared before it.
Image::Image(int width, int height, const glm::u8vec4& fill)
    : m_Id(NextImageId()),
      m_Width(std::max(width, 0)),
      m_Height(std::max(height, 0)),
      m_Pixels(PixelCount(m_Width, m_Height) * 4) {
    for (std::size_t i = 0; i < m_Pixels.size(); i += 4) {
        std::memcpy(&m_Pixels[i], &fill[0], 4);
    }
}

Image::Image(int width, int height, std::vector<std::uint8_t> rgba)
    : m_Id(NextImageId()), m_Width(width), m_Height(height), m_Pixels(std::move(rgba)) {
    // A pixel list that does not match the size gives an empty image, since At() and Set() index
    // by the size alone.
    if (width <= 0 || height <= 0 || m_Pixels.size() != PixelCount(width, height) * 4) {
        m_Width = 0;
        m_Height = 0;
        m_Pixels.clear();
    }
}

std::shared_ptr<Image> Image::Decode(std::span<const unsigned char> bytes, std::string& error) {
    // stb_image takes the length as an int, so longer input is refused before the cast.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "image too large";
        return nullptr;
    }
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> plain;
    switch (DecodePlainPng(bytes, width, height, plain, error)) {
        case PngResult::Decoded:
            return std::make_shared<Image>(width, height, std::move(plain));
        case PngResult::Broken:
            return nullptr;
        case PngResult::NotPlain:
            break;
    }
    int channels = 0;
    // The last argument asks for RGBA whatever the file holds, so four bytes per pixel come back;
    // channels receives the file's own count and is not used.
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                             &height, &channels, 4);
    if (decoded == nullptr) {
        error = stbi_failure_reason();
        return nullptr;
    }
    std::vector<std::uint8_t> pixels(decoded, decoded + PixelCount(width, height) * 4);
    stbi_image_free(decoded);
    return std::make_shared<Image>(width, height, std::move(pixels));
}

// Only the header is examined here, so damage in the pixel data shows up later, in DecodeNow().
std::shared_ptr<Image> Image::DecodeWhenRead(std::string bytes, std::string name,
                                             std::string& error) {
    int width = 0;
    int height = 0;
    int channels = 0;
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "image too large";
        return nullptr;
    }
    if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &width, &height, &channels) == 0) {
        error = stbi_failure_reason();
        return nullptr;
    }
    auto image = std::make_shared<Image>();
    image->m_Width = width;
    image->m_Height = height;
    image->m_Encoded = std::make_shared<const Encoded>(Encoded{std::move(bytes), std::move(name)});
    return image;
}

void Image::DecodeNow() const {
    // Moving the pointer out leaves m_Encoded null and lets the compressed bytes go at return,
    // unless another owner holds them. It must be set on entry, as it is used unchecked.
    const std::shared_ptr<const Encoded> encoded = std::move(m_Encoded);
    std::string error;
    std::shared_ptr<Image> decoded =
        Decode(std::span(reinterpret_cast<const unsigned char*>(encoded->bytes.data()),
                         encoded->bytes.size()),
               error);
    // The width and height were already given out from the header, so pixels of any other size are
    // refused.
    if (decoded != nullptr && decoded->m_Width == m_Width && decoded->m_Height == m_Height) {
        m_Pixels = std::move(decoded->m_Pixels);
        return;
    }
    Log::Error("texture '" + encoded->name + "' cannot be decoded (" +
               (decoded != nullptr ? "its size is not its header's" : error) +
               "): drawing a magenta checker instead");
    // The checker takes the header's size, so the dimensions callers have seen stay true.
    m_Pixels.resize(PixelCount(m_Width, m_Height) * 4);
    for (int y = 0; y < m_Height; ++y) {
        for (int x = 0; x < m_Width; ++x) {
            const glm::u8vec4 color = CheckerAt(x, y);
            std::memcpy(&m_Pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) +
                                   static_cast<std::size_t>(x)) *
                                  4],
                        &color[0], 4);
        }
    }
}

std::shared_ptr<const Image> Image::MissingTexture() {
    static const std::shared_ptr<const Image> checker = [] {
        constexpr int kSize = 64;
        auto image = std::make_shared<Image>(kSize, kSize);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                image->Set(x, y, CheckerAt(x, y));
            }
        }
        return image;
    }();
    return checker;
}

glm::u8vec4 Image::At(int x, int y) const {
    // A picture from DecodeWhenRead() starts with a size but no pixels, so this comes before
    // m_Pixels is indexed.
    Decoded();
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) {
        return glm::u8vec4(0);
    }
    // In an image 5 wide, pixel (2, 1) starts at byte (1 × 5 + 2) × 4 = 28.
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) +
                     static_cast<std::size_t>(x)) *
                    4;
    return {m_Pixels[i], m_Pixels[i + 1], m_Pixels[i + 2], m_Pixels[i + 3]};
}

// Writes outside the picture are ignored. Touch() is left to the caller, who can call it once
// after many pixels.
void Image::Set(int x, int y, const glm::u8vec4& color) {
    Decoded();
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) {
        return;
    }
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) +
                     static_cast<std::size_t>(x)) *
                    4;
    std::memcpy(&m_Pixels[i], &color[0], 4);
}

void Image::FlipVertically() {
    Decoded();
    const std::size_t row = static_cast<std::size_t>(m_Width) * 4;
    // Halving leaves the middle row of an odd height in place: of 5 rows, 0 swaps with 4 and 1
    // with 3.
    for (int y = 0; y < m_Height / 2; ++y) {
        auto top =
            m_Pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row);
        auto bottom = m_Pixels.begin() +
                      static_cast<std::ptrdiff_t>(static_cast<std::size_t>(m_Height - 1 - y) * row);
        std::swap_ranges(top, top + static_cast<std::ptrdiff_t>(row), bottom);
    }
    Touch();
}

std::string Image::EncodePng() const {
    std::string bytes;
    if (Empty()) {
        return bytes;
    }
    // stb hands over the file in pieces through a plain function pointer, so the lambda captures
    // nothing and receives the string as its context.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    stbi_write_png_to_func(append, &bytes, m_Width, m_Height, 4, Pixels().data(), m_Width * 4);
    return bytes;
}

// An empty result means success; otherwise it holds the error text.
std::optional<std::string> Image::WritePng(const std::filesystem::path& file) const {
    if (Empty()) {
        return "cannot write the screenshot '" + file.string() + "': the image is empty";
    }
    std::string bytes = EncodePng();
    if (bytes.empty()) {
        return "cannot encode the PNG '" + file.string() + "'";
    }
    return Files::WriteAtomically(file, bytes);
}

std::shared_ptr<const Image> LoadTexture(std::string_view resourcePath) {
    // Keyed by the file found (or by the path when none is), so a missing texture is reported
    // once and a changed content root does not serve another folder's image.
    static std::map<std::string, std::shared_ptr<const Image>, std::less<>> cache;
    auto file = Assets::Resolve(resourcePath);
    std::string key = file ? file->string() : "missing:" + std::string(resourcePath);
    if (auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    std::shared_ptr<const Image> image;
    if (!file) {
        Log::Error("texture '" + std::string(resourcePath) + "' not found under " +
                   Assets::ContentRoot().string() + ": drawing a magenta checker instead");
    } else if (auto bytes = Files::ReadAll(*file)) {
        std::string error;
        image = Image::DecodeWhenRead(std::move(*bytes), file->string(), error);
        if (image == nullptr) {
            Log::Error("texture '" + file->string() + "' cannot be decoded (" + error +
                       "): drawing a magenta checker instead");
        }
    } else {
        Log::Error("texture '" + file->string() +
                   "' cannot be read: drawing a magenta checker instead");
    }
    if (image == nullptr) {
        image = Image::MissingTexture();
    }
    // Checkers are cached too, and entries are never removed, so a file that changes on disk is
    // not read again in this process.
    cache.emplace(std::move(key), image);
    return image;
}

}  // namespace Engine
