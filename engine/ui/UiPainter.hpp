#pragma once

#include <glm/glm.hpp>

#include "engine/render/Font.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/SpriteBatch.hpp"
#include "engine/ui/UiRect.hpp"

namespace Engine::Ui {

// Turns canvas units (y up) into the sprite batch's pixels (y down) for one canvas: a pixel is
// origin + (x, -y) × scale. Clips to a rectangle when one is set and multiplies every colour by
// the alpha of the canvas groups around what is drawn.
class UiPainter {
  public:
    explicit UiPainter(SpriteBatch& batch) : m_Batch(batch) {}

    void SetTransform(const glm::vec2& origin, float scale) {
        m_Origin = origin;
        m_Scale = scale;
    }
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    void SetClip(const UiArea* clip);
    // Moves everything drawn by a number of canvas units (shadow and outline copies), and
    // replaces the colour while an effect colour is set (alpha still multiplies).
    void SetEffect(const glm::vec2& offset, const glm::vec4* color);

    // A rectangle showing the part `uv` (u0, v0 top-left; u1, v1 bottom-right) of a texture.
    void Quad(const UiArea& area, const Engine::Image* texture, const glm::vec4& uv,
              const glm::vec4& color);
    // A triangle with texture coordinates per corner; dropped when wholly outside the clip.
    void Triangle(const glm::vec2 (&corners)[3], const glm::vec2 (&uvs)[3],
                  const Engine::Image* texture, const glm::vec4& color);
    // The same with a colour per corner (soft edges).
    void Triangle(const glm::vec2 (&corners)[3], const glm::vec2 (&uvs)[3],
                  const Engine::Image* texture, const glm::vec4 (&colors)[3]);

    // Where canvas unit (0, 0) lands in pixels, and pixels per unit.
    const glm::vec2& Origin() const { return m_Origin; }
    float Scale() const { return m_Scale; }

    glm::vec2 ToPixels(const glm::vec2& point) const {
        return m_Origin + glm::vec2(point.x + m_Offset.x, -(point.y + m_Offset.y)) * m_Scale;
    }

  private:
    glm::vec4 Shade(const glm::vec4& color) const;

    SpriteBatch& m_Batch;
    glm::vec2 m_Origin{0.0f};
    float m_Scale = 1.0f;
    float m_Alpha = 1.0f;
    bool m_Clipped = false;
    UiArea m_Clip;
    glm::vec2 m_Offset{0.0f};
    bool m_EffectColored = false;
    glm::vec4 m_EffectColor{1.0f};
};

}  // namespace Engine::Ui
