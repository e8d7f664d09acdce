/*
 * Resolves anchored rectangles into canvas space. Rect climbs the parent objects' UiRects and
 * RectIn places one level inside the next; nothing is cached, so a changed parent shows in the
 * next call.
 */
#include "engine/ui/UiRect.hpp"

#include "engine/scene/SceneObject.hpp"

namespace Engine {

const FieldList<UiRect>& UiRect::Fields() {
    static const FieldList<UiRect> fields =
        FieldList<UiRect>()
            .Field("m_AnchorMin", &UiRect::m_AnchorMin)
            .Field("m_AnchorMax", &UiRect::m_AnchorMax)
            .Field("m_Pivot", &UiRect::m_Pivot)
            .Field("m_AnchoredPosition", &UiRect::m_AnchoredPosition)
            .Field("m_SizeDelta", &UiRect::m_SizeDelta);
    return fields;
}

void UiRect::SetOffsetMin(const glm::vec2& offset) {
    // Must be read before m_SizeDelta changes, as it is derived from it. With pivot 0.5, size 100
    // and position 0, setting -30 gives size 80 and position 10, and the upper offset stays 50.
    const glm::vec2 offsetMax = OffsetMax();
    m_SizeDelta = offsetMax - offset;
    m_AnchoredPosition = offset + m_SizeDelta * m_Pivot;
}

void UiRect::SetOffsetMax(const glm::vec2& offset) {
    const glm::vec2 offsetMin = OffsetMin();
    m_SizeDelta = offset - offsetMin;
    m_AnchoredPosition = offsetMin + m_SizeDelta * m_Pivot;
}

UiArea UiRect::Rect() const {
    const SceneObject* parent = Owner().Parent();
    const UiRect* parentRect = parent != nullptr ? parent->GetComponent<UiRect>() : nullptr;
    return RectIn(parentRect != nullptr ? parentRect->Rect() : UiArea{});
}

// On one axis, a parent from 0 to 200 with anchors 0 and 1, size delta -40, pivot 0.5 and position
// 0 gives size 160, reference 100 and a result from 20 to 180.
UiArea UiRect::RectIn(const UiArea& parent) const {
    const glm::vec2 parentSize = parent.Size();
    const glm::vec2 anchorMin = parent.min + parentSize * m_AnchorMin;
    const glm::vec2 anchorMax = parent.min + parentSize * m_AnchorMax;
    const glm::vec2 size = anchorMax - anchorMin + m_SizeDelta;
    const glm::vec2 reference = anchorMin + (anchorMax - anchorMin) * m_Pivot;
    const glm::vec2 min = reference + m_AnchoredPosition - size * m_Pivot;
    return {min, min + size};
}

}  // namespace Engine
