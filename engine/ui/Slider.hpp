#pragma once

#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiEvent.hpp"

namespace Engine::Ui {

// A value between a minimum and a maximum, picked along a horizontal track: a press on the
// track sets the value where it lands and dragging follows the pointer; while selected, the
// left and right arrows (or the d-pad) step it by one whole number or a tenth of the range.
// The fill rectangle stretches from the left of its parent up to the value and the handle's
// rectangle sits at it; the pointer maps onto the handle's parent (its slide area), or else
// the fill's parent, or else the slider itself. Listeners hear every change of the value.
//   {"type": "Slider", "m_MinValue": 0, "m_MaxValue": 1, "m_WholeNumbers": false,
//    "m_Value": 0.5, "m_FillRect": {"ref": "Volume/FillArea/Fill"},
//    "m_HandleRect": {"ref": "Volume/HandleArea/Handle"}}
class Slider : public Selectable {
  public:
    static const FieldList<Slider>& Fields();

    float Value() const { return m_Value; }
    // Kept within the bounds (and whole when asked); listeners hear a change, nothing when
    // the value stays or is not a number.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float MinValue() const { return m_MinValue; }
    float MaxValue() const { return m_MaxValue; }
    // New bounds keep the value inside them (and tell the listeners when that moves it).
    void SetBounds(float minValue, float maxValue);
    bool WholeNumbers() const { return m_WholeNumbers; }
    void SetWholeNumbers(bool whole);
    // Where the value lies between the bounds, 0 to 1.
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

    UiEvent<float>& OnValueChanged() { return m_OnValueChanged; }

    bool Drags() const override { return true; }
    void OnPointerDown(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event) override;
    bool Move(glm::vec2 direction) override;

  protected:
    void OnCreate() override;

  private:
    void Set(float value, bool notify);
    float Clamp(float value) const;
    void SetFromPointer(const glm::vec2& pixel);
    void Place();

    float m_MinValue = 0.0f;
    float m_MaxValue = 1.0f;
    bool m_WholeNumbers = false;
    float m_Value = 0.0f;
    Ref<UiRect> m_FillRect;
    Ref<UiRect> m_HandleRect;
    UiEvent<float> m_OnValueChanged;
};

}  // namespace Engine::Ui
