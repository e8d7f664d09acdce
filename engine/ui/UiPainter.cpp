/*
 * Draws quads and triangles given in canvas units into the sprite batch. Clip, effect and alpha
 * are state that stays set until changed and applies to each later draw. A draw is first tested
 * against the clip, then coloured by Shade, then converted by ToPixels, which also adds the effect
 * offset.
 */
#include "engine/ui/UiPainter.hpp"

#include <algorithm>

namespace Engine::Ui {

// Null turns clipping off. The rectangle is copied, so the caller's need not outlive the call.
void UiPainter::SetClip(const UiArea* clip) {
    m_Clipped = clip != nullptr;
    if (clip != nullptr) {
        m_Clip = *clip;
    }
}

void UiPainter::SetEffect(const glm::vec2& offset, const glm::vec4* color) {
    m_Offset = offset;
    m_EffectColored = color != nullptr;
    if (color != nullptr) {
        m_EffectColor = *color;
    }
}

glm::vec4 UiPainter::Shade(const glm::vec4& color) const {
    glm::vec4 shaded =
        m_EffectColored ? glm::vec4(glm::vec3(m_EffectColor), m_EffectColor.a * color.a) : color;
    shaded.a *= m_Alpha;
    return shaded;
}

void UiPainter::Quad(const UiArea& area, const Engine::Image* texture, const glm::vec4& uv,
                     const glm::vec4& color) {
    UiArea drawn = area;
    glm::vec4 texels = uv;
    if (m_Clipped) {
        // The offset is added only in ToPixels, so the clip is shifted the opposite way to stay
        // put on screen while the shape moves.
        const UiArea clip{m_Clip.min - m_Offset, m_Clip.max - m_Offset};
        drawn.min = glm::max(area.min, clip.min);
        drawn.max = glm::min(area.max, clip.max);
        // Leaving here on an empty overlap also keeps the divisions below from meeting a zero
        // size.
        if (drawn.max.x <= drawn.min.x || drawn.max.y <= drawn.min.y) {
            return;
        }
        // The texture part shrinks with the rectangle; v runs downwards.
        const glm::vec2 size = area.Size();
        auto u = [&](float x) { return uv.x + (uv.z - uv.x) * (x - area.min.x) / size.x; };
        auto v = [&](float y) { return uv.y + (uv.w - uv.y) * (area.max.y - y) / size.y; };
        // For an area from 0 to 100 on both axes with uv 0 to 1, a clip starting at x 25 gives a
        // left u of 0.25, and one ending at y 80 gives a top v of 0.2.
        texels = {u(drawn.min.x), v(drawn.max.y), u(drawn.max.x), v(drawn.min.y)};
    }
    const glm::vec4 shaded = Shade(color);
    if (shaded.a <= 0.0f) {
        return;
    }
    // The y axis flips, so the corner with the smallest x and largest y becomes the top left in
    // pixels.
    const glm::vec2 topLeft = ToPixels({drawn.min.x, drawn.max.y});
    const glm::vec2 size = drawn.Size() * m_Scale;
    m_Batch.DrawQuad(glm::vec4(topLeft, size), texture, texels, shaded);
}

void UiPainter::Triangle(const glm::vec2 (&corners)[3], const glm::vec2 (&uvs)[3],
                         const Engine::Image* texture, const glm::vec4& color) {
    const glm::vec4 colors[3] = {color, color, color};
    Triangle(corners, uvs, texture, colors);
}

void UiPainter::Triangle(const glm::vec2 (&corners)[3], const glm::vec2 (&uvs)[3],
                         const Engine::Image* texture, const glm::vec4 (&colors)[3]) {
    if (m_Clipped) {
        // Only the bounding box is tested and nothing is cut: a triangle that straddles the clip's
        // edge is drawn whole.
        const glm::vec2 low = glm::min(corners[0], glm::min(corners[1], corners[2])) + m_Offset;
        const glm::vec2 high = glm::max(corners[0], glm::max(corners[1], corners[2])) + m_Offset;
        if (high.x <= m_Clip.min.x || high.y <= m_Clip.min.y || low.x >= m_Clip.max.x ||
            low.y >= m_Clip.max.y) {
            return;
        }
    }
    SpriteVertex vertices[3];
    bool visible = false;
    for (int i = 0; i < 3; ++i) {
        const glm::vec4 shaded = Shade(colors[i]);
        // One visible corner is enough, so edges that fade to nothing are still drawn.
        visible = visible || shaded.a > 0.0f;
        vertices[i] = {ToPixels(corners[i]), uvs[i], shaded};
    }
    if (visible) {
        m_Batch.DrawTriangle(vertices[0], vertices[1], vertices[2], texture);
    }
}

}  // namespace Engine::Ui
