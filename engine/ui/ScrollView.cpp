/*
 * Moves a content rectangle vertically by its anchored position, which is the one place the offset
 * is kept. Drag, wheel and glide go through SetOffset, which holds the offset within the ends.
 * Drag events add up movement between frames, and OnLateFrame turns that into a velocity that
 * drives the glide once the drag ends.
 */
#include "engine/ui/ScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"

namespace Engine::Ui {

const FieldList<ScrollView>& ScrollView::Fields() {
    static const FieldList<ScrollView> fields =
        FieldList<ScrollView>()
            .Field("m_Content", &ScrollView::m_Content)
            .Field("m_Inertia", &ScrollView::m_Inertia)
            .Field("m_DecelerationRate", &ScrollView::m_DecelerationRate)
            .Field("m_ScrollSensitivity", &ScrollView::m_ScrollSensitivity);
    return fields;
}

// Falls back to 1 without a canvas or with a scale that is not positive, so OnDrag can divide by
// it.
float ScrollView::PixelsPerUnit() const {
    const auto* canvas = Owner().GetComponentInParent<Canvas>();
    return canvas != nullptr && canvas->ScaleFactor() > 0.0f ? canvas->ScaleFactor() : 1.0f;
}

float ScrollView::Offset() const {
    const UiRect* content = m_Content.Get();
    return content != nullptr ? content->AnchoredPosition().y : 0.0f;
}

// Content 500 high in a view of 200 gives 300; shorter content gives 0, which keeps the clamp
// range in SetOffset valid.
float ScrollView::MaxOffset() const {
    const UiRect* content = m_Content.Get();
    const auto* view = Owner().GetComponent<UiRect>();
    if (content == nullptr || view == nullptr) {
        return 0.0f;
    }
    return std::max(content->Rect().Size().y - view->Rect().Size().y, 0.0f);
}

void ScrollView::SetOffset(float offset) {
    UiRect* content = m_Content.Get();
    if (content == nullptr) {
        return;
    }
    const float clamped = std::clamp(std::isfinite(offset) ? offset : 0.0f, 0.0f, MaxOffset());
    // Reaching an end, or a NaN (which differs from its replacement 0), stops the glide.
    if (clamped != offset) {
        m_Velocity = 0.0f;
    }
    content->SetAnchoredPosition({content->AnchoredPosition().x, clamped});
}

void ScrollView::OnBeginDrag(const PointerEvent&) {
    m_Dragging = true;
    m_Velocity = 0.0f;
    m_DragMoved = 0.0f;
}

void ScrollView::OnDrag(const PointerEvent& event) {
    // Pixels run down, canvas units up: dragging up moves the content up.
    const float moved = -event.delta.y / PixelsPerUnit();
    // At 1.5 pixels per unit, a delta of -30 pixels moves the content up by 20.
    SetOffset(Offset() + moved);
    m_DragMoved += moved;
}

void ScrollView::OnScroll(const PointerEvent& event) {
    // Turning the wheel away from the user shows what lies above.
    SetOffset(Offset() - event.scroll * m_ScrollSensitivity);
    m_Velocity = 0.0f;
}

void ScrollView::OnLateFrame() {
    const float step = GetScene().GetTime().UnscaledDeltaTime();
    if (step <= 0.0f) {
        return;
    }
    if (m_Dragging) {
        // The speed of the drag, smoothed over frames, carries on when the pointer lets go.
        const float speed = m_DragMoved / step;
        // A pointer held still halves the velocity each frame (600, 300, 150), so pausing before
        // release shortens the glide.
        m_Velocity = m_Velocity * 0.5f + speed * 0.5f;
        m_DragMoved = 0.0f;
        return;
    }
    if (!m_Inertia || std::abs(m_Velocity) < 1.0f) {
        m_Velocity = 0.0f;
        return;
    }
    SetOffset(Offset() + m_Velocity * step);
    // Raising the rate to the frame's time makes the slowing independent of frame rate: two
    // half-second steps at 0.135 leave 13.5% of the speed, as one full second does.
    m_Velocity *= std::pow(std::clamp(m_DecelerationRate, 0.0f, 1.0f), step);
}

}  // namespace Engine::Ui
