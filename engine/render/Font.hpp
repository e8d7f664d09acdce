#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Image.hpp"

namespace Engine {

// Read one code point from UTF-8 text at `offset` and move past it; malformed bytes read as
// U+FFFD and move one byte on, so any input ends.
char32_t NextCodePoint(std::string_view text, std::size_t& offset);

// A font whose glyphs are rasterised on first use into one atlas image (white, coverage in
// alpha), for the sprite batcher. A TrueType face through stb_truetype, or the built-in Latin
// font (printable ASCII) when no font file can be had. A character the font lacks draws as a
// hollow box.
class Font {
  public:
    // Debian's font with Chinese glyphs, which has Latin too.
    static constexpr const char* kDefaultFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    static constexpr int kAtlasSize = 1024;
    // The key of the hollow box drawn for missing characters (a private-use code point).
    static constexpr char32_t kMissingBox = 0x10FFFD;

    struct Glyph {
        // Atlas rectangle in texture coordinates: u0, v0, u1, v1.
        glm::vec4 uv{0.0f};
        // Top-left of the bitmap relative to the pen at the top of the line, and its size, in
        // pixels at the baked line height.
        glm::vec2 offset{0.0f};
        glm::vec2 size{0.0f};
        float advance = 0.0f;
    };

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Open a TrueType or TrueType-collection file (face index for collections); null with the
    // reason in `error`.
    static std::unique_ptr<Font> Open(const std::filesystem::path& file, int face,
                                      std::string& error);
    static std::unique_ptr<Font> BuiltIn();
    // kDefaultFile, else the built-in font after an error line naming the file.
    static std::unique_ptr<Font> LoadDefault();

    bool IsBuiltIn() const { return m_Data.empty(); }
    // Pixels from one line's top to the next at the baked size.
    float LineHeight() const { return m_LineHeight; }
    const Glyph& GetGlyph(char32_t codePoint);
    // The width of a line of text drawn `lineHeight` pixels high.
    float MeasureWidth(std::string_view utf8, float lineHeight);
    const Image& Atlas() const { return m_Atlas; }

  private:
    struct TrueType;
    Font();
    bool Bake(char32_t codePoint, Glyph& glyph);
    void BakeBox(Glyph& glyph);
    bool Reserve(int width, int height, glm::ivec2& at);

    std::vector<unsigned char> m_Data;
    std::unique_ptr<TrueType> m_TrueType;
    float m_LineHeight = 0.0f;
    Image m_Atlas;
    std::unordered_map<char32_t, Glyph> m_Glyphs;
    // Shelf packing: the current row's top, its height so far and the next free x.
    glm::ivec2 m_Cursor{1, 1};
    int m_RowHeight = 0;
    bool m_ReportedFull = false;
};

}  // namespace Engine
