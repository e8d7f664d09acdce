/*
 * Draws glyphs on demand into one atlas and measures text with them. GetGlyph() looks in its cache
 * and on a miss has Bake() rasterise the character, for which Reserve() finds the room. When
 * Bake() fails, the entry becomes a copy of the missing box. Open() and BuiltIn() therefore bake
 * that box first, but only after setting the line height, from which its size is derived. Metrics
 * are kept at the baked height, and MeasureWidth() scales them.
 */
#include "engine/render/Font.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.hpp"
#include "engine/platform/Files.hpp"

// Static linkage keeps this copy of stb private to this file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_easy_font.h>
#include <stb_truetype.h>

namespace Engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Line height the TrueType glyphs are rasterised at; other sizes scale the quads.
constexpr float kBakedPixelHeight = 32.0f;
// The built-in font is drawn on a 12-unit line; each unit becomes this many atlas pixels.
constexpr int kBuiltInScale = 3;
constexpr int kBuiltInLine = 12;

}  // namespace

// The offset must be below text.size(), since the lead byte is read unchecked. For E4 B8 AD the
// lead gives length 3 and value 4, B8 makes it 0x138 and AD makes it 0x4E2D.
char32_t NextCodePoint(std::string_view text, std::size_t& offset) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(offset);
    int length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++offset;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else {
        ++offset;
        return kReplacement;
    }
    // A sequence cut off by the end of the text gives one replacement for its lead; the bytes left
    // over are then read on their own.
    if (offset + static_cast<std::size_t>(length) > text.size()) {
        ++offset;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(offset + static_cast<std::size_t>(i));
        // Only the lead is skipped, so the byte that broke the sequence is read afresh: C3 41
        // gives U+FFFD and then 'A'.
        if ((next & 0xC0) != 0x80) {
            ++offset;
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past Unicode's range are not characters.
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by sequence length: C0 80 decodes to 0, below the 0x80 that two bytes
    // must reach, and is refused.
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++offset;
        return kReplacement;
    }
    offset += static_cast<std::size_t>(length);
    return value;
}

// The scale turns font units into pixels at the baked height; the ascent is the distance in those
// pixels from the line's top down to the baseline.
struct Font::TrueType {
    stbtt_fontinfo info{};
    float scale = 1.0f;
    float ascent = 0.0f;
};

Font::Font() : m_Atlas(kAtlasSize, kAtlasSize, glm::u8vec4(255, 255, 255, 0)) {}

// Defaulted here, where TrueType is complete, because unique_ptr needs the full type to delete it.
Font::~Font() = default;

std::unique_ptr<Font> Font::Open(const std::filesystem::path& file, int face, std::string& error) {
    std::string readError;
    auto bytes = Files::ReadAll(file, &readError);
    if (!bytes) {
        error = "cannot read the font '" + file.string() + "': " + readError;
        return nullptr;
    }
    std::unique_ptr<Font> font(new Font());
    // stb keeps a pointer to these bytes instead of copying them, so they are put in their final
    // place first and must not be changed or released while the face is in use.
    font->m_Data.assign(bytes->begin(), bytes->end());
    const unsigned char* data = font->m_Data.data();
    int offset = stbtt_GetFontOffsetForIndex(data, face);
    font->m_TrueType = std::make_unique<TrueType>();
    // The offset is −1 when the file has no such face, so it is tested before stb reads from it.
    if (offset < 0 || stbtt_InitFont(&font->m_TrueType->info, data, offset) == 0) {
        error = "the font '" + file.string() + "' has no usable face " + std::to_string(face);
        return nullptr;
    }
    TrueType& tt = *font->m_TrueType;
    tt.scale = stbtt_ScaleForPixelHeight(&tt.info, kBakedPixelHeight);
    int ascent = 0;
    int descent = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(&tt.info, &ascent, &descent, &gap);
    tt.ascent = static_cast<float>(ascent) * tt.scale;
    // The descent is normally negative, so subtracting it adds. The scale maps ascent − descent to
    // 32 pixels, which makes the line height 32 plus the scaled gap.
    font->m_LineHeight = static_cast<float>(ascent - descent + gap) * tt.scale;
    // Baked first, so the box is there even once the atlas is full.
    font->GetGlyph(kMissingBox);
    return font;
}

std::unique_ptr<Font> Font::BuiltIn() {
    std::unique_ptr<Font> font(new Font());
    font->m_LineHeight = static_cast<float>(kBuiltInLine * kBuiltInScale);
    font->GetGlyph(kMissingBox);
    return font;
}

std::unique_ptr<Font> Font::LoadDefault() {
    std::string error;
    if (auto font = Open(kDefaultFile, 0, error)) {
        return font;
    }
    Log::Error(error +
               " (install the package fonts-wqy-microhei); text falls back to the "
               "built-in Latin font");
    return BuiltIn();
}

// Fills rows from left to right with a one-pixel gap. A 20 × 30 glyph placed at (1, 1) moves the
// cursor to x = 22 and the row height to 30, so the next row starts at y = 32.
bool Font::Reserve(int width, int height, glm::ivec2& at) {
    // What cannot fit even an empty atlas is refused before the cursor moves.
    if (width + 2 > kAtlasSize || height + 2 > kAtlasSize) {
        return false;
    }
    if (m_Cursor.x + width + 1 > kAtlasSize) {
        m_Cursor = {1, m_Cursor.y + m_RowHeight + 1};
        m_RowHeight = 0;
    }
    if (m_Cursor.y + height + 1 > kAtlasSize) {
        return false;
    }
    at = m_Cursor;
    m_Cursor.x += width + 1;
    m_RowHeight = std::max(m_RowHeight, height);
    return true;
}

// On false the glyph may be partly filled; GetGlyph() overwrites it with the box.
bool Font::Bake(char32_t codePoint, Glyph& glyph) {
    std::vector<std::uint8_t> coverage;
    glm::ivec2 size{0};
    if (m_TrueType != nullptr) {
        const TrueType& tt = *m_TrueType;
        int index = stbtt_FindGlyphIndex(&tt.info, static_cast<int>(codePoint));
        // Index 0 is the font's own missing-glyph shape; refusing it lets the hollow box stand in.
        if (index == 0) {
            return false;
        }
        int advance = 0;
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&tt.info, index, &advance, &bearing);
        glyph.advance = static_cast<float>(advance) * tt.scale;
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetGlyphBitmapBox(&tt.info, index, tt.scale, tt.scale, &x0, &y0, &x1, &y1);
        size = {x1 - x0, y1 - y0};
        // The box is measured from the baseline, negative upwards: an ascent of 25 and a y0 of −18
        // put the bitmap 7 pixels below the line's top.
        glyph.offset = {static_cast<float>(x0), tt.ascent + static_cast<float>(y0)};
        if (size.x > 0 && size.y > 0) {
            coverage.resize(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y));
            stbtt_MakeGlyphBitmap(&tt.info, coverage.data(), size.x, size.y, size.x, tt.scale,
                                  tt.scale, index);
        }
    } else {
        if (codePoint < 0x20 || codePoint > 0x7E) {
            return false;
        }
        char text[2] = {static_cast<char>(codePoint), '\0'};
        glyph.advance = static_cast<float>(stb_easy_font_width(text) * kBuiltInScale);
        // stb_easy_font emits quads of four vertices, 16 bytes each (x, y, z, colour).
        float quads[4 * 4 * 64];
        int count = stb_easy_font_print(0.0f, 0.0f, text, nullptr, quads, sizeof(quads));
        // A blank character (the space) needs no pixels.
        size = count > 0 ? glm::ivec2(static_cast<int>(glyph.advance), kBuiltInLine * kBuiltInScale)
                         : glm::ivec2(0);
        coverage.assign(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y), 0);
        for (int q = 0; q < count; ++q) {
            // A quad is 64 bytes, or 16 floats. Vertex 0 gives the top-left corner at v[0] and
            // v[1]; vertex 2, the opposite corner, starts at v[8].
            const float* v = &quads[static_cast<std::size_t>(q) * 16];
            int left = static_cast<int>(v[0]) * kBuiltInScale;
            int top = static_cast<int>(v[1]) * kBuiltInScale;
            int right = static_cast<int>(v[8]) * kBuiltInScale;
            int bottom = static_cast<int>(v[9]) * kBuiltInScale;
            for (int y = std::max(top, 0); y < std::min(bottom, size.y); ++y) {
                for (int x = std::max(left, 0); x < std::min(right, size.x); ++x) {
                    coverage[static_cast<std::size_t>(y * size.x + x)] = 255;
                }
            }
        }
        glyph.offset = {0.0f, 0.0f};
    }
    glyph.size = glm::vec2(size);
    // A glyph without pixels succeeds with its advance alone and takes no atlas room.
    if (size.x <= 0 || size.y <= 0) {
        return true;
    }
    glm::ivec2 at;
    if (!Reserve(size.x, size.y, at)) {
        if (!m_ReportedFull) {
            Log::Warning("the font atlas is full: further new characters show as boxes");
            m_ReportedFull = true;
        }
        return false;
    }
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            std::uint8_t alpha = coverage[static_cast<std::size_t>(y * size.x + x)];
            m_Atlas.Set(at.x + x, at.y + y, glm::u8vec4(255, 255, 255, alpha));
        }
    }
    // Set() does not call Touch(), so it is called once after the whole glyph is written.
    m_Atlas.Touch();
    const float atlas = static_cast<float>(kAtlasSize);
    glyph.uv = glm::vec4(glm::vec2(at) / atlas, glm::vec2(at + size) / atlas);
    return true;
}

void Font::BakeBox(Glyph& glyph) {
    // At the built-in line height of 36 the box is 18 × 25 pixels with a stroke of 2, and its
    // advance is 18 + 5.76 = 23.76.
    const glm::ivec2 size(static_cast<int>(m_LineHeight * 0.5f),
                          static_cast<int>(m_LineHeight * 0.7f));
    glm::ivec2 at;
    if (size.x < 3 || size.y < 3 || !Reserve(size.x, size.y, at)) {
        // Without room the glyph keeps its defaults: no size and no advance.
        return;
    }
    const int stroke = std::max(1, size.x / 8);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const bool edge =
                x < stroke || y < stroke || x >= size.x - stroke || y >= size.y - stroke;
            m_Atlas.Set(at.x + x, at.y + y, glm::u8vec4(255, 255, 255, edge ? 255 : 0));
        }
    }
    m_Atlas.Touch();
    const float atlas = static_cast<float>(kAtlasSize);
    glyph.uv = glm::vec4(glm::vec2(at) / atlas, glm::vec2(at + size) / atlas);
    glyph.size = glm::vec2(size);
    glyph.offset = {m_LineHeight * 0.08f, m_LineHeight * 0.15f};
    glyph.advance = static_cast<float>(size.x) + m_LineHeight * 0.16f;
}

// The reference stays valid while more glyphs are added, because unordered_map does not move its
// elements when it grows.
const Font::Glyph& Font::GetGlyph(char32_t codePoint) {
    if (auto found = m_Glyphs.find(codePoint); found != m_Glyphs.end()) {
        return found->second;
    }
    Glyph glyph;
    if (codePoint < 0x20) {
        // Control characters take no room.
    } else if (codePoint == kMissingBox) {
        // The box never goes through Bake(), so the nested GetGlyph() call below cannot recurse
        // further.
        BakeBox(glyph);
    } else if (!Bake(codePoint, glyph)) {
        // A character the font lacks shows as a hollow box, so a gap is never invisible.
        glyph = GetGlyph(kMissingBox);
    }
    return m_Glyphs.emplace(codePoint, glyph).first->second;
}

// Measuring bakes characters not seen before, so it can use up atlas room and is not const. With
// several lines the result is the widest one.
float Font::MeasureWidth(std::string_view utf8, float lineHeight) {
    const float scale = lineHeight / m_LineHeight;
    float widest = 0.0f;
    float width = 0.0f;
    for (std::size_t offset = 0; offset < utf8.size();) {
        char32_t codePoint = NextCodePoint(utf8, offset);
        if (codePoint == U'\n') {
            width = 0.0f;
            continue;
        }
        width += GetGlyph(codePoint).advance * scale;
        widest = std::max(widest, width);
    }
    return widest;
}

}  // namespace Engine
