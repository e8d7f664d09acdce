/*
 * Keeps a value within bounds and mirrors it in the anchors of the fill and handle. Pointer
 * positions become a 0 to 1 share of the track, arrow keys a step, and both end in Set, which
 * clamps, stores, places the parts and then notifies. Creation repairs loaded fields directly,
 * without notifying.
 */
#include "engine/ui/Slider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"

namespace Engine::Ui {

const FieldList<Slider>& Slider::Fields() {
    static const FieldList<Slider> fields = [] {
        FieldList<Slider> list;
        AddSelectableFields(list)
            .Field("m_MinValue", &Slider::m_MinValue)
            .Field("m_MaxValue", &Slider::m_MaxValue)
            .Field("m_WholeNumbers", &Slider::m_WholeNumbers)
            .Field("m_Value", &Slider::m_Value)
            .Field("m_FillRect", &Slider::m_FillRect)
            .Field("m_HandleRect", &Slider::m_HandleRect);
        return list;
    }();
    return fields;
}

void Slider::OnCreate() {
    Selectable::OnCreate();
    if (!std::isfinite(m_MinValue) || !std::isfinite(m_MaxValue)) {
        m_MinValue = 0.0f;
        m_MaxValue = 1.0f;
    }
    if (m_MaxValue < m_MinValue) {
        std::swap(m_MinValue, m_MaxValue);
    }
    // The bounds are repaired first because Clamp needs them finite and in order.
    m_Value = Clamp(std::isfinite(m_Value) ? m_Value : m_MinValue);
    Place();
}

float Slider::Clamp(float value) const {
    float lowest = m_MinValue;
    float highest = m_MaxValue;
    if (m_WholeNumbers) {
        // Whole numbers inside the bounds, so a rounded value never leaves them.
        lowest = std::ceil(lowest);
        // Bounds 0.5 and 3.7 allow 1 to 3, so 3.6 rounds to 4 and ends at 3. The max keeps
        // std::clamp's limits in order when no whole number lies between the bounds.
        highest = std::max(std::floor(highest), lowest);
        value = std::round(value);
    }
    return std::clamp(value, lowest, highest);
}

void Slider::SetValue(float value) {
    Set(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
    Set(value, false);
}

void Slider::Set(float value, bool notify) {
    if (!std::isfinite(value)) {
        return;
    }
    const float clamped = Clamp(value);
    // Compared after clamping, so pushing further past an end does not notify again.
    if (clamped == m_Value) {
        return;
    }
    // Value and parts are updated before the listeners run, so they see the new state.
    m_Value = clamped;
    Place();
    if (notify) {
        m_OnValueChanged.Invoke(m_Value);
    }
}

void Slider::SetBounds(float minValue, float maxValue) {
    if (!std::isfinite(minValue) || !std::isfinite(maxValue)) {
        return;
    }
    m_MinValue = std::min(minValue, maxValue);
    m_MaxValue = std::max(minValue, maxValue);
    Set(m_Value, true);
    // Set returns early when the value stays, yet its place can shift: 5 moves from 0.5 to 0.25
    // when 0..10 becomes 0..20.
    Place();
}

void Slider::SetWholeNumbers(bool whole) {
    m_WholeNumbers = whole;
    Set(m_Value, true);
}

float Slider::NormalizedValue() const {
    const float range = m_MaxValue - m_MinValue;
    return range > 0.0f ? std::clamp((m_Value - m_MinValue) / range, 0.0f, 1.0f) : 0.0f;
}

void Slider::SetNormalizedValue(float normalized) {
    SetValue(m_MinValue + (m_MaxValue - m_MinValue) * std::clamp(normalized, 0.0f, 1.0f));
}

// Changes the horizontal anchors and keeps the vertical ones as the layout set them.
void Slider::Place() {
    const float at = NormalizedValue();
    if (UiRect* fill = m_FillRect.Get()) {
        fill->SetAnchorMin({0.0f, fill->AnchorMin().y});
        fill->SetAnchorMax({at, fill->AnchorMax().y});
    }
    if (UiRect* handle = m_HandleRect.Get()) {
        handle->SetAnchorMin({at, handle->AnchorMin().y});
        handle->SetAnchorMax({at, handle->AnchorMax().y});
    }
}

void Slider::SetFromPointer(const glm::vec2& pixel) {
    if (!IsActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    const auto* canvas = Owner().GetComponentInParent<Canvas>();
    const UiRect* track = Owner().GetComponent<UiRect>();
    // The handle comes first; a part that is unset, or whose parent has no UiRect, passes the
    // choice on.
    for (const UiRect* part : {m_HandleRect.Get(), m_FillRect.Get()}) {
        const SceneObject* parent = part != nullptr ? part->Owner().Parent() : nullptr;
        if (const UiRect* area = parent != nullptr ? parent->GetComponent<UiRect>() : nullptr) {
            track = area;
            break;
        }
    }
    if (canvas == nullptr || track == nullptr) {
        return;
    }
    const UiArea area = track->Rect();
    const float width = area.Size().x;
    if (width <= 0.0f) {
        return;
    }
    // Canvas x 150 on a track from 100 to 300 gives 0.25; positions beyond the track are clamped
    // to its ends.
    SetNormalizedValue((canvas->ScreenToCanvas(pixel).x - area.min.x) / width);
}

void Slider::OnPointerDown(const PointerEvent& event) {
    Selectable::OnPointerDown(event);
    SetFromPointer(event.position);
}

void Slider::OnDrag(const PointerEvent& event) {
    SetFromPointer(event.position);
}

bool Slider::Move(glm::vec2 direction) {
    if (direction.x == 0.0f) {
        return false;
    }
    if (IsActiveAndEnabled() && IsInteractable()) {
        const float step = m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f;
        SetValue(m_Value + (direction.x > 0.0f ? step : -step));
    }
    // A horizontal arrow is taken even when the slider is disabled, so the selection does not jump
    // away.
    return true;
}

}  // namespace Engine::Ui
