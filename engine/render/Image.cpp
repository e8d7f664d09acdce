#include "engine/render/Image.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>

#include "engine/assets/Assets.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/Files.hpp"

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

std::uint64_t NextImageId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

std::size_t PixelCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

Image::Image() : m_Id(NextImageId()) {}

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
    if (width <= 0 || height <= 0 || m_Pixels.size() != PixelCount(width, height) * 4) {
        m_Width = 0;
        m_Height = 0;
        m_Pixels.clear();
    }
}

std::shared_ptr<Image> Image::Decode(std::span<const unsigned char> bytes, std::string& error) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "image too large";
        return nullptr;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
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

std::shared_ptr<const Image> Image::MissingTexture() {
    static const std::shared_ptr<const Image> checker = [] {
        constexpr int kSize = 64;
        constexpr int kSquare = 8;
        auto image = std::make_shared<Image>(kSize, kSize);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                bool magenta = ((x / kSquare) + (y / kSquare)) % 2 == 0;
                image->Set(x, y,
                           magenta ? glm::u8vec4(255, 0, 255, 255) : glm::u8vec4(0, 0, 0, 255));
            }
        }
        return image;
    }();
    return checker;
}

glm::u8vec4 Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) {
        return glm::u8vec4(0);
    }
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) +
                     static_cast<std::size_t>(x)) *
                    4;
    return {m_Pixels[i], m_Pixels[i + 1], m_Pixels[i + 2], m_Pixels[i + 3]};
}

void Image::Set(int x, int y, const glm::u8vec4& color) {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) {
        return;
    }
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) +
                     static_cast<std::size_t>(x)) *
                    4;
    std::memcpy(&m_Pixels[i], &color[0], 4);
}

void Image::FlipVertically() {
    const std::size_t row = static_cast<std::size_t>(m_Width) * 4;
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
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    stbi_write_png_to_func(append, &bytes, m_Width, m_Height, 4, m_Pixels.data(), m_Width * 4);
    return bytes;
}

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
        image = Image::Decode(
            std::span(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()), error);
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
    cache.emplace(std::move(key), image);
    return image;
}

}  // namespace Engine
