/*
 * Clicks and submits share one gate, tested at the moment of the press, before any listener is
 * called.
 */
#include "engine/ui/Button.hpp"

namespace Engine::Ui {

const FieldList<Button>& Button::Fields() {
    static const FieldList<Button> fields = [] {
        FieldList<Button> list;
        AddSelectableFields(list);
        return list;
    }();
    return fields;
}

void Button::Press() {
    if (IsActiveAndEnabled() && IsInteractable()) {
        m_OnClick.Invoke();
    }
}

}  // namespace Engine::Ui
