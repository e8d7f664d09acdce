/*
 * Turns a string into positioned, coloured glyph quads in three stages. Parse resolves rich text
 * tags into one styled record per character, LayOut breaks those into lines and places them, and
 * Paint hands the quads to the painter. Setters only clear the flags of the stages they affect,
 * and the work is redone when a layout or measurement is next asked for. Preferred sizes run the
 * same line breaking without storing glyphs. Positions are relative to the box's lower-left corner
 * with y up, so moving the box needs no new layout.
 */
#include "engine/ui/Text.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/UiPainter.hpp"

namespace Engine::Ui {

namespace {

bool BreaksAnywhere(char32_t c) {
    // CJK punctuation, kana, ideographs, Hangul and full-width forms break between characters.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Accepts a lower-case name, or # with six or eight hex digits; six leave alpha at 1. "#FF8000"
// gives 1, 0.502, 0, 1. The colour is written only on success.
bool ParseColor(std::string_view value, glm::vec4& color) {
    struct Named {
        std::string_view name;
        glm::vec4 color;
    };
    static const Named kNamed[] = {
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
        {"blue", {0, 0, 1, 1}},          {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},         {"yellow", {1, 0.92f, 0.016f, 1}},
        {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"orange", {1, 0.65f, 0, 1}}};
    for (const Named& named : kNamed) {
        if (value == named.name) {
            color = named.color;
            return true;
        }
    }
    // The length test also protects the read of the first character from an empty value.
    if (value.size() != 7 && value.size() != 9) {
        return false;
    }
    if (value[0] != '#') {
        return false;
    }
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i * 2 + 1 < value.size(); ++i) {
        int number = 0;
        for (char digit : value.substr(1 + i * 2, 2)) {
            int nibble = digit >= '0' && digit <= '9'   ? digit - '0'
                         : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                         : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                        : -1;
            if (nibble < 0) {
                return false;
            }
            number = number * 16 + nibble;
        }
        channels[i] = static_cast<float>(number) / 255.0f;
    }
    color = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// Four digits at most keep the number from overflowing. A size of 0 is refused, so its tag is
// shown as plain text.
bool ParseSize(std::string_view value, float& size) {
    if (value.empty() || value.size() > 4) {
        return false;
    }
    int number = 0;
    for (char digit : value) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        number = number * 10 + (digit - '0');
    }
    size = static_cast<float>(number);
    return number > 0;
}

}  // namespace

const FieldList<Text>& Text::Fields() {
    static const FieldList<Text> fields = [] {
        FieldList<Text> list;
        AddGraphicFields(list)
            .Field("m_Text", &Text::m_Text)
            .Field("m_FontSize", &Text::m_FontSize)
            .Field("m_Alignment", &Text::m_Alignment)
            .Field("m_HorizontalOverflow", &Text::m_HorizontalOverflow)
            .Field("m_VerticalOverflow", &Text::m_VerticalOverflow)
            .Field("m_RichText", &Text::m_RichText)
            .Field("m_LineSpacing", &Text::m_LineSpacing)
            .Field("m_BestFit", &Text::m_BestFit);
        return list;
    }();
    return fields;
}

// One font shared by all texts, loaded on first use.
Font& Text::UiFont() {
    static const std::unique_ptr<Font> font = Font::LoadDefault();
    return *font;
}

void Text::SetText(std::string_view text) {
    if (text != m_Text) {
        m_Text = text;
        m_Parsed = false;
        m_LaidOut = false;
    }
}

void Text::SetFontSize(int32_t size) {
    m_FontSize = size;
    // Each parsed character stores its size, so a new font size needs a new parse, unlike
    // alignment or overflow.
    m_Parsed = false;
    m_LaidOut = false;
}

void Text::SetAlignment(TextAnchor alignment) {
    m_Alignment = alignment;
    m_LaidOut = false;
}

void Text::SetHorizontalOverflow(HorizontalOverflow overflow) {
    m_HorizontalOverflow = overflow;
    m_LaidOut = false;
}

void Text::SetVerticalOverflow(VerticalOverflow overflow) {
    m_VerticalOverflow = overflow;
    m_LaidOut = false;
}

void Text::SetRichText(bool rich) {
    m_RichText = rich;
    m_Parsed = false;
    m_LaidOut = false;
}

void Text::Parse() {
    m_Styled.clear();
    // The bottom entry is the text's own size and is never popped, so back() is valid even after
    // stray closing tags.
    std::vector<float> sizes{static_cast<float>(std::max(m_FontSize, 1))};
    std::vector<glm::vec4> colors;
    const std::string_view text = m_Text;
    // The loop has no step of its own: a known tag jumps past its bracket, and otherwise
    // NextCodePoint moves the offset on.
    for (std::size_t offset = 0; offset < text.size();) {
        if (m_RichText && text[offset] == '<') {
            const std::size_t close = text.find('>', offset);
            if (close != std::string_view::npos) {
                const std::string_view tag = text.substr(offset + 1, close - offset - 1);
                bool known = true;
                glm::vec4 color;
                float size = 0.0f;
                if (tag.starts_with("color=") && ParseColor(tag.substr(6), color)) {
                    colors.push_back(color);
                } else if (tag == "/color") {
                    if (!colors.empty()) {
                        colors.pop_back();
                    }
                } else if (tag.starts_with("size=") && ParseSize(tag.substr(5), size)) {
                    sizes.push_back(size);
                } else if (tag == "/size") {
                    if (sizes.size() > 1) {
                        sizes.pop_back();
                    }
                } else {
                    // Bold and italic tags are recognised so that they vanish from the text, but
                    // they change no style. For an unknown tag just the "<" is taken as a
                    // character, and the rest follows as ordinary text.
                    known = tag == "b" || tag == "/b" || tag == "i" || tag == "/i";
                }
                if (known) {
                    offset = close + 1;
                    continue;
                }
            }
        }
        const char32_t codePoint = NextCodePoint(text, offset);
        // White merely fills the slot when no colour tag is open; the last flag tells Paint to use
        // the graphic's colour instead.
        m_Styled.push_back({codePoint, sizes.back(),
                            colors.empty() ? glm::vec4(1.0f) : colors.back(), !colors.empty()});
    }
    m_Parsed = true;
}

// Returns the widest line and the total height. With a null placed it only measures: m_Lines is
// overwritten, but the cached glyphs and m_LaidOut stay as they were.
glm::vec2 Text::LayOut(const glm::vec2& size, bool wrap, std::vector<PlacedGlyph>* placed) {
    if (!m_Parsed) {
        Parse();
    }
    Font& font = UiFont();
    const float baked = font.LineHeight();
    auto advance = [&](const Styled& styled) {
        // Glyph metrics are for the baked line height: an advance of 16 baked at 32 becomes 12 at
        // size 24.
        return font.GetGlyph(styled.codePoint).advance * styled.size / baked;
    };
    auto widthOf = [&](std::size_t begin, std::size_t end) {
        float width = 0.0f;
        for (std::size_t i = begin; i < end; ++i) {
            width += advance(m_Styled[i]);
        }
        return width;
    };
    const float defaultSize = static_cast<float>(std::max(m_FontSize, 1));
    // Closes a line over [begin, end). Its tallest character sets the height; an empty line takes
    // the default size, so blank lines keep their space.
    auto push = [&](std::size_t begin, std::size_t end) {
        float height = 0.0f;
        for (std::size_t i = begin; i < end; ++i) {
            height = std::max(height, m_Styled[i].size);
        }
        m_Lines.push_back({begin, end, widthOf(begin, end),
                           (height > 0.0f ? height : defaultSize) * m_LineSpacing});
    };

    m_Lines.clear();
    std::size_t begin = 0;
    // A break position counts only while it is greater than begin; otherwise the current line has
    // none.
    std::size_t lastBreak = 0;
    float width = 0.0f;
    for (std::size_t i = 0; i < m_Styled.size(); ++i) {
        const char32_t c = m_Styled[i].codePoint;
        if (c == U'\n') {
            push(begin, i);
            begin = lastBreak = i + 1;
            width = 0.0f;
            continue;
        }
        const float step = advance(m_Styled[i]);
        // Requiring i > begin puts at least one character on each line, so a box narrower than a
        // glyph still makes progress. The small margin absorbs float rounding.
        if (wrap && i > begin && width + step > size.x + 1e-3f) {
            // A space that does not fit becomes the break itself and belongs to neither line.
            if (c == U' ') {
                push(begin, i);
                begin = lastBreak = i + 1;
                width = 0.0f;
                continue;
            }
            // With advances of 10 and a width of 40, "aa bb" overflows at the last b: the line
            // ends at the space (index 2), the next begins at 3, and its width restarts at 10. A
            // word with no break before it is cut at i.
            std::size_t end = lastBreak > begin ? lastBreak : i;
            push(begin, end);
            begin = end < m_Styled.size() && m_Styled[end].codePoint == U' ' ? end + 1 : end;
            lastBreak = begin;
            width = widthOf(begin, i);
        }
        // Wide characters allow a break before them here and after them below, so a Latin word can
        // part from the ideograph next to it.
        if (c == U' ' || BreaksAnywhere(c)) {
            lastBreak = i;
        }
        width += step;
        if (BreaksAnywhere(c)) {
            lastBreak = i + 1;
        }
    }
    // Runs even when nothing is left, so empty text or a trailing newline still yields a line of
    // normal height.
    push(begin, m_Styled.size());

    float total = 0.0f;
    float widest = 0.0f;
    for (const Line& line : m_Lines) {
        total += line.height;
        widest = std::max(widest, line.width);
    }
    if (placed == nullptr) {
        return {widest, total};
    }
    placed->clear();
    // The alignment value encodes a 3 by 3 grid: 5 is row 1, column 2, meaning middle right.
    const int column = static_cast<int>(m_Alignment) % 3;
    const int row = static_cast<int>(m_Alignment) / 3;
    // In a box 100 high with 40 of text, the first line's top is at 100, 70 or 40 for top, middle
    // and bottom.
    float top = row == 0 ? size.y : row == 1 ? (size.y + total) * 0.5f : total;
    const bool truncate = m_VerticalOverflow == VerticalOverflow::Truncate;
    for (const Line& line : m_Lines) {
        const float bottom = top - line.height;
        // Drops a whole line once it sticks out by more than half a unit; top still moves down, so
        // later lines keep their places.
        if (truncate && (bottom < -0.5f || top > size.y + 0.5f)) {
            top = bottom;
            continue;
        }
        float pen = column == 0   ? 0.0f
                    : column == 1 ? (size.x - line.width) * 0.5f
                                  : size.x - line.width;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Styled& styled = m_Styled[i];
            const Font::Glyph& glyph = font.GetGlyph(styled.codePoint);
            const float scale = styled.size / baked;
            // Glyphs without a picture, such as spaces, only move the pen.
            if (glyph.size.x > 0.0f && glyph.size.y > 0.0f) {
                // Smaller characters sit on the line's baseline.
                const float drop = (line.height / m_LineSpacing - styled.size) * 0.8f;
                // In a line whose tallest character is 40, one of size 20 starts (40 - 20) * 0.8 =
                // 16 lower.
                const float glyphTop = top - drop - glyph.offset.y * scale;
                const float left = pen + glyph.offset.x * scale;
                placed->push_back({{{left, glyphTop - glyph.size.y * scale},
                                    {left + glyph.size.x * scale, glyphTop}},
                                   glyph.uv,
                                   styled.color,
                                   styled.colored});
            }
            pen += glyph.advance * scale;
        }
        top = bottom;
    }
    return {widest, total};
}

const std::vector<Text::PlacedGlyph>& Text::Layout(const glm::vec2& size) {
    // Both flags matter: measuring may already have parsed new text while the placed glyphs are
    // still the old ones.
    if (!m_Parsed || !m_LaidOut || size != m_LayoutSize) {
        LayOut(size, m_HorizontalOverflow == HorizontalOverflow::Wrap, &m_Placed);
        m_LayoutSize = size;
        m_LaidOut = true;
    }
    return m_Placed;
}

// Without wrapping, only newlines split the text, so this is the width of its longest written
// line.
float Text::PreferredWidth() {
    return LayOut(glm::vec2(0.0f), false, nullptr).x;
}

// Depends on the rectangle's current width when wrapping, so that width must be settled first.
float Text::PreferredHeight() {
    const auto* rect = Owner().GetComponent<UiRect>();
    const glm::vec2 size = rect != nullptr ? rect->Rect().Size() : glm::vec2(0.0f);
    return LayOut(size, m_HorizontalOverflow == HorizontalOverflow::Wrap, nullptr).y;
}

void Text::Paint(UiPainter& painter, const UiArea& area, const glm::vec4& color) {
    const Engine::Image* atlas = &UiFont().Atlas();
    for (const PlacedGlyph& glyph : Layout(area.Size())) {
        // A colour tag replaces the graphic's RGB but still takes the tint, and its alpha is
        // multiplied by the passed one: 0.5 and 0.5 give 0.25. Other glyphs use the passed colour
        // unchanged.
        const glm::vec4 shade =
            glyph.colored
                ? glm::vec4(glm::vec3(glyph.color) * glm::vec3(m_Tint), glyph.color.a * color.a)
                : color;
        painter.Quad({area.min + glyph.area.min, area.min + glyph.area.max}, atlas, glyph.uv,
                     shade);
    }
}

}  // namespace Engine::Ui
