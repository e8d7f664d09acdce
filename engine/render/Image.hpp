#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {

// Pixels in memory: 8-bit RGBA, rows top to bottom. Every image has a process-wide id and a
// revision that grows whenever its pixels change, so a GPU backend knows when to upload again.
class Image {
  public:
    Image();
    Image(int width, int height, const glm::u8vec4& fill = glm::u8vec4(0));
    Image(int width, int height, std::vector<std::uint8_t> rgba);

    // Decode PNG (or any format stb_image reads) bytes; null with the reason in `error`.
    static std::shared_ptr<Image> Decode(std::span<const unsigned char> bytes, std::string& error);
    // The same, but only the header is read now (the size, and whether it is a picture at
    // all); the pixels are decoded when first read, so a texture costs nothing until it is
    // drawn. Pixels that fail to decode then read as the magenta checker at that size, after
    // one error naming `name`.
    static std::shared_ptr<Image> DecodeWhenRead(std::string bytes, std::string name,
                                                 std::string& error);
    // The stand-in for a texture that is missing or broken: a magenta and black checker.
    static std::shared_ptr<const Image> MissingTexture();

    std::uint64_t Id() const { return m_Id; }
    std::uint64_t Revision() const { return m_Revision; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    bool Empty() const { return m_Width == 0 || m_Height == 0; }
    std::span<const std::uint8_t> Pixels() const {
        Decoded();
        return m_Pixels;
    }

    glm::u8vec4 At(int x, int y) const;
    void Set(int x, int y, const glm::u8vec4& color);
    // Mark the pixels changed after writes through Set or MutablePixels.
    void Touch() { ++m_Revision; }
    std::span<std::uint8_t> MutablePixels() {
        Decoded();
        return m_Pixels;
    }
    // Rows bottom to top become top to bottom (what OpenGL reads back).
    void FlipVertically();

    // PNG file bytes of the image.
    std::string EncodePng() const;
    // Write the image as a PNG file (atomically); an error text naming the file, or nothing.
    std::optional<std::string> WritePng(const std::filesystem::path& file) const;

  private:
    // Bytes still to decode, and the name an error gives them.
    struct Encoded {
        std::string bytes;
        std::string name;
    };
    void Decoded() const {
        if (m_Encoded != nullptr) {
            DecodeNow();
        }
    }
    void DecodeNow() const;

    std::uint64_t m_Id;
    std::uint64_t m_Revision = 1;
    int m_Width = 0;
    int m_Height = 0;
    // Filled from m_Encoded on the first read.
    mutable std::vector<std::uint8_t> m_Pixels;
    mutable std::shared_ptr<const Encoded> m_Encoded;
};

// Texture images by resource path ("Img/Road" names content/Img/Road.png), decoded once and
// shared. A missing or undecodable file is one error line naming it and gives the checker.
std::shared_ptr<const Image> LoadTexture(std::string_view resourcePath);

}  // namespace Engine
