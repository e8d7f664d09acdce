#pragma once

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

// An axis-aligned rectangle in UI units, y up.
struct UiArea {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};

    glm::vec2 Size() const { return max - min; }
    glm::vec2 Center() const { return (min + max) * 0.5f; }
    friend bool operator==(const UiArea&, const UiArea&) = default;
};

// Where a UI element sits inside its parent's rectangle. The anchors mark two points of the
// parent (0..1 of its size); the element's size is the gap between them plus SizeDelta, and its
// pivot (0..1 of its own size) lies AnchoredPosition away from the anchor reference point, the
// point between the anchors at the pivot's fraction. Equal anchors pin the element to one point
// of the parent at a fixed size; split anchors stretch it with the parent.
// A UiRect whose parent object has none (the root of a canvas) sits in an empty parent
// rectangle at the origin: its SizeDelta is its size and AnchoredPosition its pivot's position.
//   {"type": "UiRect", "m_AnchorMin": [0, 1], "m_AnchorMax": [1, 1], "m_Pivot": [0.5, 1],
//    "m_AnchoredPosition": [0, -20], "m_SizeDelta": [-40, 120]}
class UiRect : public Component {
  public:
    static const FieldList<UiRect>& Fields();

    const glm::vec2& AnchorMin() const { return m_AnchorMin; }
    void SetAnchorMin(const glm::vec2& anchor) { m_AnchorMin = anchor; }
    const glm::vec2& AnchorMax() const { return m_AnchorMax; }
    void SetAnchorMax(const glm::vec2& anchor) { m_AnchorMax = anchor; }
    const glm::vec2& Pivot() const { return m_Pivot; }
    void SetPivot(const glm::vec2& pivot) { m_Pivot = pivot; }
    const glm::vec2& AnchoredPosition() const { return m_AnchoredPosition; }
    void SetAnchoredPosition(const glm::vec2& position) { m_AnchoredPosition = position; }
    const glm::vec2& SizeDelta() const { return m_SizeDelta; }
    void SetSizeDelta(const glm::vec2& sizeDelta) { m_SizeDelta = sizeDelta; }

    // The lower-left and upper-right corners as offsets from the lower-left and upper-right
    // anchor points. Setting one corner keeps the other where it is.
    glm::vec2 OffsetMin() const { return m_AnchoredPosition - m_SizeDelta * m_Pivot; }
    glm::vec2 OffsetMax() const {
        return m_AnchoredPosition + m_SizeDelta * (glm::vec2(1.0f) - m_Pivot);
    }
    void SetOffsetMin(const glm::vec2& offset);
    void SetOffsetMax(const glm::vec2& offset);

    // The resolved rectangle, placed in the parent object's UiRect as that one resolves; so a
    // chain of UiRects up to the canvas root gives canvas space.
    UiArea Rect() const;
    // The rectangle placed inside a given parent rectangle.
    UiArea RectIn(const UiArea& parent) const;

  private:
    glm::vec2 m_AnchorMin{0.5f};
    glm::vec2 m_AnchorMax{0.5f};
    glm::vec2 m_Pivot{0.5f};
    glm::vec2 m_AnchoredPosition{0.0f};
    glm::vec2 m_SizeDelta{100.0f};
};

}  // namespace Engine
