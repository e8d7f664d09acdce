#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Image.hpp"
#include "engine/render/Material.hpp"
#include "engine/ui/Graphic.hpp"

namespace Engine::Ui {

// A picture for the UI: a sprite of a sheet by name ("Img/UI/ButtonYellow", see SpriteSheet),
// else a texture by resource path ("Img/Road" is content/Img/Road.png), or plain colour
// without one. A missing or broken picture is one error naming it and shows the magenta
// checker.
struct Sprite {
    std::shared_ptr<const Engine::Image> texture;
    std::string path;
    // The part of the texture it shows: u0, v0 (top-left), u1, v1 (bottom-right).
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    // Its size in UI units (a texture's: its pixels).
    glm::vec2 nativeSize{0.0f};
    // Left, bottom, right and top edges, in UI units, that a sliced image does not stretch.
    glm::vec4 border{0.0f};

    static Sprite Load(std::string_view resourcePath);
    bool Empty() const { return texture == nullptr; }
    glm::vec2 Size() const { return texture != nullptr ? nativeSize : glm::vec2(0.0f); }
    // A part of the sprite (0..1 of it, same layout as uv) as texture coordinates.
    glm::vec4 Part(const glm::vec4& part) const {
        const glm::vec2 size(uv.z - uv.x, uv.w - uv.y);
        return {uv.x + part.x * size.x, uv.y + part.y * size.y, uv.x + part.z * size.x,
                uv.y + part.w * size.y};
    }
};

// Draws a sprite (or plain colour) tinted by its colour over its rectangle. A sliced image keeps
// its sprite's borders at their size and stretches only the middle (panels, buttons of any
// size); where the rectangle is smaller than both borders they shrink alike. Filled images show
// only a part, for rings and gauges: horizontally (from the left, or the right with origin 1),
// vertically (from the bottom, or the top with origin 1) or radially around the centre,
// starting at the bottom, right, top or left (origin 0..3) and turning clockwise or not.
//   {"type": "Image", "m_Sprite": "Img/UI/Ring", "m_Color": [1, 1, 1, 1], "m_Type": 3,
//    "m_FillMethod": 4, "m_FillAmount": 0.25, "m_FillOrigin": 2, "m_FillClockwise": true}
class Image : public Graphic {
  public:
    enum class Type : int32_t { Simple = 0, Sliced = 1, Filled = 3 };
    enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial360 = 4 };

    static const FieldList<Image>& Fields();

    const Sprite& GetSprite();
    void SetSprite(Sprite sprite);
    // Load the sprite by resource path (empty: none).
    void SetSprite(std::string_view resourcePath);
    Type GetType() const { return m_Type; }
    void SetType(Type type) { m_Type = type; }
    FillMethod GetFillMethod() const { return m_FillMethod; }
    void SetFillMethod(FillMethod method) { m_FillMethod = method; }
    float FillAmount() const { return m_FillAmount; }
    // Kept within 0..1.
    void SetFillAmount(float amount);
    int32_t FillOrigin() const { return m_FillOrigin; }
    void SetFillOrigin(int32_t origin) { m_FillOrigin = origin; }
    bool FillClockwise() const { return m_FillClockwise; }
    void SetFillClockwise(bool clockwise) { m_FillClockwise = clockwise; }
    // The UI material it is drawn with, by name (empty: plainly), and that material's named
    // values. "UI/CircleMask" covers the rectangle except a round hole: its centre
    // "_CircleScreenPos" (x, y in pixels from the surface's bottom-left corner) and radius
    // "_CircleWidth" (pixels; 0, the default, leaves no hole), with an edge softened over
    // kMaskEdge pixels inside it. "UI/Shine" draws the image with a soft light band across it,
    // its middle at "_WaveSlider" of the way (0: just outside the left edge, 1: just outside the
    // right one), kShineWidth of the image's width wide. Another name is one error, and the
    // image is drawn plainly.
    static constexpr std::string_view kCircleMask = "UI/CircleMask";
    static constexpr std::string_view kShine = "UI/Shine";
    static constexpr float kShineWidth = 0.25f;
    static constexpr float kShineAlpha = 0.45f;
    static constexpr float kMaskEdge = 4.0f;
    const std::string& Material() const { return m_Material; }
    // Copied only when it changes, so setting the same material again takes no heap.
    void SetMaterial(std::string_view material) {
        if (m_Material != material) {
            m_Material.assign(material);
        }
    }
    Engine::Material& MaterialValues() { return m_MaterialValues; }
    const Engine::Material& MaterialValues() const { return m_MaterialValues; }

    // Size the rectangle to the sprite's pixels.
    void SetNativeSize();

    void Paint(UiPainter& painter, const UiArea& area, const glm::vec4& color) override;

  protected:
    void OnCreate() override;

  private:
    void PaintRadial(UiPainter& painter, const UiArea& area, const glm::vec4& color);
    void PaintSliced(UiPainter& painter, const UiArea& area, const glm::vec4& color);
    void PaintCircleMask(UiPainter& painter, const UiArea& area, const glm::vec4& color);
    void PaintPicture(UiPainter& painter, const UiArea& area, const glm::vec4& color);
    void PaintShine(UiPainter& painter, const UiArea& area, const glm::vec4& color);

    std::string m_SpritePath;
    Type m_Type = Type::Simple;
    FillMethod m_FillMethod = FillMethod::Radial360;
    float m_FillAmount = 1.0f;
    int32_t m_FillOrigin = 0;
    bool m_FillClockwise = true;
    std::string m_Material;
    Engine::Material m_MaterialValues;
    bool m_Loaded = false;
    Sprite m_Sprite;
};

}  // namespace Engine::Ui
