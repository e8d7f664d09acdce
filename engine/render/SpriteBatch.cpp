/*
 * Collects coloured, textured triangles for one frame in a single vertex list, with runs that say
 * which stretch of it uses which texture. DrawText places each glyph through DrawQuad, and every
 * drawing call extends the last run or opens a new one, so call order is drawing order. Clear
 * empties both lists together, because runs index into the vertices.
 */
#include "engine/render/SpriteBatch.hpp"

#include <algorithm>

namespace Engine {

void SpriteBatch::Clear() {
    m_Vertices.clear();
    m_Runs.clear();
}

void SpriteBatch::DrawQuad(const glm::vec4& rect, const Image* texture, const glm::vec4& uv,
                           const glm::vec4& color) {
    // Only the last run can grow: textures A, B, A make three runs, since merging the two A runs
    // would change what covers what.
    if (m_Runs.empty() || m_Runs.back().texture != texture) {
        m_Runs.push_back({texture, static_cast<std::uint32_t>(m_Vertices.size()), 0});
    }
    const glm::vec2 a(rect.x, rect.y);
    const glm::vec2 b(rect.x + rect.z, rect.y + rect.w);
    const SpriteVertex corners[4] = {{{a.x, a.y}, {uv.x, uv.y}, color},
                                     {{b.x, a.y}, {uv.z, uv.y}, color},
                                     {{b.x, b.y}, {uv.z, uv.w}, color},
                                     {{a.x, b.y}, {uv.x, uv.w}, color}};
    for (int index : {0, 1, 2, 0, 2, 3}) {
        m_Vertices.push_back(corners[index]);
    }
    m_Runs.back().count += 6;
}

void SpriteBatch::DrawTriangle(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c,
                               const Image* texture) {
    if (m_Runs.empty() || m_Runs.back().texture != texture) {
        m_Runs.push_back({texture, static_cast<std::uint32_t>(m_Vertices.size()), 0});
    }
    m_Vertices.push_back(a);
    m_Vertices.push_back(b);
    m_Vertices.push_back(c);
    m_Runs.back().count += 3;
}

float SpriteBatch::DrawText(Font& font, const glm::vec2& position, std::string_view utf8,
                            float lineHeight, const glm::vec4& color) {
    // A font with a line height of 36 drawn at 18 scales its glyphs by 0.5.
    const float scale = lineHeight / font.LineHeight();
    glm::vec2 pen = position;
    float widest = 0.0f;
    for (std::size_t offset = 0; offset < utf8.size();) {
        char32_t codePoint = NextCodePoint(utf8, offset);
        if (codePoint == U'\n') {
            pen = {position.x, pen.y + lineHeight};
            continue;
        }
        const Font::Glyph& glyph = font.GetGlyph(codePoint);
        // Glyphs without area, such as a space, add no quad but still advance the pen.
        if (glyph.size.x > 0.0f && glyph.size.y > 0.0f) {
            DrawQuad(glm::vec4(pen + glyph.offset * scale, glyph.size * scale), &font.Atlas(),
                     glyph.uv, color);
        }
        pen.x += glyph.advance * scale;
        widest = std::max(widest, pen.x - position.x);
    }
    return widest;
}

}  // namespace Engine
