#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Font.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/RenderFrame.hpp"

namespace Engine {

// Screen-space quads gathered for one frame, in pixels from the top-left corner (y down), in
// the order they are drawn; neighbouring quads with the same texture share one draw call.
class SpriteBatch {
  public:
    void Clear();

    // A rectangle (x, y, width, height) showing the part `uv` (u0, v0, u1, v1) of the texture
    // (null: plain colour), tinted by the colour.
    void DrawQuad(const glm::vec4& rect, const Image* texture,
                  const glm::vec4& uv = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f),
                  const glm::vec4& color = glm::vec4(1.0f));
    // One triangle of vertices in pixels (fans for radial fills and other shapes).
    void DrawTriangle(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c,
                      const Image* texture);
    // UTF-8 text with the top of its first line at `position`, lines `lineHeight` pixels apart
    // ('\n' starts a new line). Returns the widest line's width.
    float DrawText(Font& font, const glm::vec2& position, std::string_view utf8, float lineHeight,
                   const glm::vec4& color = glm::vec4(1.0f));

    const std::vector<SpriteVertex>& Vertices() const { return m_Vertices; }
    const std::vector<SpriteRun>& Runs() const { return m_Runs; }

  private:
    std::vector<SpriteVertex> m_Vertices;
    std::vector<SpriteRun> m_Runs;
};

}  // namespace Engine
