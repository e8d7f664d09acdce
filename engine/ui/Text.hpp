#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Font.hpp"
#include "engine/ui/Graphic.hpp"

namespace Engine::Ui {

// Where text sits in its rectangle.
enum class TextAnchor : int32_t {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A label in the UI font (Debian's font with Chinese glyphs). The font size is the line
// height in canvas units. Lines wrap at the rectangle's width (at spaces, or between any two
// Chinese characters) unless the horizontal overflow lets them run on; lines that do not fit
// the height are dropped unless the vertical overflow lets them out. With rich text,
// <color=#rrggbb>, <color=#rrggbbaa>, <color=name>, <size=n>, <b> and <i> with their closing
// tags shape the text (bold and italic are accepted and drawn plain); anything else in angle
// brackets is shown as written.
//   {"type": "Text", "m_Text": "Hello", "m_FontSize": 28, "m_Color": [1, 1, 1, 1],
//    "m_Alignment": 4, "m_HorizontalOverflow": 0, "m_VerticalOverflow": 0, "m_RichText": true}
class Text : public Graphic {
  public:
    enum class HorizontalOverflow : int32_t { Wrap = 0, Overflow = 1 };
    enum class VerticalOverflow : int32_t { Truncate = 0, Overflow = 1 };

    // One character placed by the layout, in canvas units relative to the rectangle's
    // lower-left corner.
    struct PlacedGlyph {
        UiArea area;
        glm::vec4 uv{0.0f};
        // A colour tag's colour; otherwise the text's own colour is used.
        glm::vec4 color{1.0f};
        bool colored = false;
    };

    static const FieldList<Text>& Fields();
    // The font every text draws with (loaded on first use).
    static Font& UiFont();

    const std::string& GetText() const { return m_Text; }
    void SetText(std::string_view text);
    int32_t FontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size);
    TextAnchor Alignment() const { return m_Alignment; }
    void SetAlignment(TextAnchor alignment);
    void SetHorizontalOverflow(HorizontalOverflow overflow);
    void SetVerticalOverflow(VerticalOverflow overflow);
    bool RichText() const { return m_RichText; }
    void SetRichText(bool rich);
    float LineSpacing() const { return m_LineSpacing; }

    // The width the text takes on one line per line break (no wrapping), in canvas units.
    float PreferredWidth();
    // The height of the laid-out lines for the rectangle's current width.
    float PreferredHeight();
    // The characters as laid out in a rectangle of the given size (cached until something
    // changes).
    const std::vector<PlacedGlyph>& Layout(const glm::vec2& size);

    void Paint(UiPainter& painter, const UiArea& area, const glm::vec4& color) override;

  private:
    struct Styled {
        char32_t codePoint;
        float size;
        glm::vec4 color;
        bool colored;
    };
    void Parse();
    // Lays out into m_Lines (and the characters into `placed` when given); returns the widest
    // line's width and the lines' height.
    glm::vec2 LayOut(const glm::vec2& size, bool wrap, std::vector<PlacedGlyph>* placed);

    std::string m_Text;
    int32_t m_FontSize = 14;
    TextAnchor m_Alignment = TextAnchor::UpperLeft;
    HorizontalOverflow m_HorizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow m_VerticalOverflow = VerticalOverflow::Truncate;
    bool m_RichText = true;
    float m_LineSpacing = 1.0f;
    bool m_BestFit = false;

    // Cached: the characters with their style, and the layout for the last size.
    bool m_Parsed = false;
    std::vector<Styled> m_Styled;
    bool m_LaidOut = false;
    glm::vec2 m_LayoutSize{-1.0f};
    std::vector<PlacedGlyph> m_Placed;
    // Per-line scratch kept for its capacity.
    struct Line {
        std::size_t begin;
        std::size_t end;
        float width;
        float height;
    };
    std::vector<Line> m_Lines;
};

}  // namespace Engine::Ui
