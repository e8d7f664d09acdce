#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Image.hpp"
#include "engine/ui/Graphic.hpp"

namespace Engine::Ui {

// A picture for the UI: a texture by resource path ("Img/UI/Ring" is content/Img/UI/Ring.png),
// or plain colour without one. A missing or broken texture is one error naming it and shows
// the magenta checker.
struct Sprite {
    std::shared_ptr<const Engine::Image> texture;
    std::string path;

    static Sprite Load(std::string_view resourcePath);
    bool Empty() const { return texture == nullptr; }
    glm::vec2 Size() const {
        return texture != nullptr ? glm::vec2(texture->Width(), texture->Height())
                                  : glm::vec2(0.0f);
    }
};

// Draws a sprite (or plain colour) tinted by its colour over its rectangle. Filled images show
// only a part, for rings and gauges: horizontally (from the left, or the right with origin 1),
// vertically (from the bottom, or the top with origin 1) or radially around the centre,
// starting at the bottom, right, top or left (origin 0..3) and turning clockwise or not.
//   {"type": "Image", "m_Sprite": "Img/UI/Ring", "m_Color": [1, 1, 1, 1], "m_Type": 3,
//    "m_FillMethod": 4, "m_FillAmount": 0.25, "m_FillOrigin": 2, "m_FillClockwise": true}
class Image : public Graphic {
  public:
    enum class Type : int32_t { Simple = 0, Filled = 3 };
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
    // A material name for effects the renderer may apply (the tutorial's mask).
    const std::string& Material() const { return m_Material; }
    void SetMaterial(std::string material) { m_Material = std::move(material); }

    // Size the rectangle to the sprite's pixels.
    void SetNativeSize();

    void Paint(UiPainter& painter, const UiArea& area, const glm::vec4& color) override;

  private:
    void PaintRadial(UiPainter& painter, const UiArea& area, const glm::vec4& color);

    std::string m_SpritePath;
    Type m_Type = Type::Simple;
    FillMethod m_FillMethod = FillMethod::Radial360;
    float m_FillAmount = 1.0f;
    int32_t m_FillOrigin = 0;
    bool m_FillClockwise = true;
    std::string m_Material;
    bool m_Loaded = false;
    Sprite m_Sprite;
};

}  // namespace Engine::Ui
