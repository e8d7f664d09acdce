/*
 * Places a row of children by rewriting their UiRects. Arrange first counts the children that take
 * part, to find the shared width, then walks them again and moves a running x along.
 */
#include "engine/ui/LayoutGroup.hpp"

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/UiRect.hpp"

namespace Engine::Ui {

const FieldList<HorizontalLayoutGroup>& HorizontalLayoutGroup::Fields() {
    static const FieldList<HorizontalLayoutGroup> fields =
        FieldList<HorizontalLayoutGroup>()
            .Field("m_Padding", &HorizontalLayoutGroup::m_Padding)
            .Field("m_Spacing", &HorizontalLayoutGroup::m_Spacing)
            .Field("m_ChildForceExpandWidth", &HorizontalLayoutGroup::m_ChildForceExpandWidth)
            .Field("m_ChildForceExpandHeight", &HorizontalLayoutGroup::m_ChildForceExpandHeight);
    return fields;
}

void HorizontalLayoutGroup::Arrange(const glm::vec2& size) const {
    const SceneObject& owner = Owner();
    int count = 0;
    for (std::size_t i = 0; i < owner.ChildCount(); ++i) {
        const SceneObject* child = owner.Child(i);
        // The same test as in the second loop; if they differed, the shared width would not fit
        // the children placed.
        count += child->ActiveSelf() && child->GetComponent<UiRect>() != nullptr ? 1 : 0;
    }
    if (count == 0) {
        return;
    }
    const float left = m_Padding.x;
    const float top = m_Padding.z;
    const float innerWidth = size.x - m_Padding.x - m_Padding.y;
    const float innerHeight = size.y - m_Padding.z - m_Padding.w;
    // For a width of 336 with 10 padding on each side, spacing 8 and three children, this is (316
    // - 16) / 3 = 100, which puts them at x 10, 118 and 226.
    const float shared =
        (innerWidth - m_Spacing * static_cast<float>(count - 1)) / static_cast<float>(count);
    float x = left;
    for (std::size_t i = 0; i < owner.ChildCount(); ++i) {
        SceneObject* child = owner.Child(i);
        auto* rect = child->GetComponent<UiRect>();
        if (!child->ActiveSelf() || rect == nullptr) {
            continue;
        }
        // An axis that is not expanded keeps the child's present size delta.
        glm::vec2 childSize = rect->SizeDelta();
        if (m_ChildForceExpandWidth) {
            childSize.x = shared;
        }
        if (m_ChildForceExpandHeight) {
            childSize.y = innerHeight;
        }
        rect->SetAnchorMin({0.0f, 1.0f});
        rect->SetAnchorMax({0.0f, 1.0f});
        rect->SetPivot({0.0f, 1.0f});
        rect->SetSizeDelta(childSize);
        // Positions are measured from the parent's top left corner with y up, so the top padding
        // is negative.
        rect->SetAnchoredPosition({x, -top});
        x += childSize.x + m_Spacing;
    }
}

}  // namespace Engine::Ui
