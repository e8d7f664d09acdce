#pragma once

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace Engine::Ui {

// A widget the pointer, the keyboard and a gamepad can work (button, toggle, slider). It tints
// its target graphic by its state: normal, highlighted (under the pointer or selected by the
// keys), pressed, or disabled when it, or a canvas group above it, is not interactable.
// The arrows or the d-pad move the selection between widgets; Enter or the south button
// presses the selected one (Submit).
//   {"m_Interactable": true, "m_TargetGraphic": {"ref": "Btn"},
//    "m_NormalColor": [1, 1, 1, 1], "m_HighlightedColor": [0.96, 0.96, 0.96, 1],
//    "m_PressedColor": [0.78, 0.78, 0.78, 1], "m_DisabledColor": [0.78, 0.78, 0.78, 0.5]}
class Selectable : public Component, public PointerHandler {
  public:
    bool Interactable() const { return m_Interactable; }
    void SetInteractable(bool interactable) { m_Interactable = interactable; }
    // Interactable itself and not locked by a canvas group.
    bool IsInteractable() const;
    Graphic* TargetGraphic() const { return m_TargetGraphic.Get(); }
    void SetTargetGraphic(Graphic* graphic) { m_TargetGraphic = graphic; }

    bool Hovered() const { return m_Hovered; }
    bool Pressed() const { return m_Pressed; }
    // Whether the keys' selection is on this widget.
    bool Selected() const;
    // Make this the widget the keys work.
    void Select();

    // The keys' press: what a click does.
    virtual void Submit() {}
    // An arrow pressed while this widget is selected (x right, y down): true when the widget
    // takes it itself (a slider's left and right), so the selection stays.
    virtual bool Move(glm::vec2 /*direction*/) { return false; }

    void OnPointerEnter(const PointerEvent&) override { m_Hovered = true; }
    void OnPointerExit(const PointerEvent&) override { m_Hovered = false; }
    void OnPointerDown(const PointerEvent&) override { m_Pressed = true; }
    void OnPointerUp(const PointerEvent&) override { m_Pressed = false; }

    // The tint the state gives (normal, highlighted, pressed, disabled).
    glm::vec4 StateColor() const;

  protected:
    template <class T>
    static FieldList<T>& AddSelectableFields(FieldList<T>& fields) {
        return fields.template Field<bool>("m_Interactable", &T::m_Interactable)
            .template Field<Ref<Graphic>>("m_TargetGraphic", &T::m_TargetGraphic)
            .template Field<glm::vec4>("m_NormalColor", &T::m_NormalColor)
            .template Field<glm::vec4>("m_HighlightedColor", &T::m_HighlightedColor)
            .template Field<glm::vec4>("m_PressedColor", &T::m_PressedColor)
            .template Field<glm::vec4>("m_DisabledColor", &T::m_DisabledColor);
    }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

    bool m_Interactable = true;
    Ref<Graphic> m_TargetGraphic;
    glm::vec4 m_NormalColor{1.0f};
    glm::vec4 m_HighlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    glm::vec4 m_PressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 m_DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  private:
    bool m_Hovered = false;
    bool m_Pressed = false;
};

}  // namespace Engine::Ui
