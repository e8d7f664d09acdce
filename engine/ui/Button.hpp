#pragma once

#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiEvent.hpp"

namespace Engine::Ui {

// A widget that calls its listeners when clicked (pressed and released on it) or submitted
// from the keys, while it is interactable.
//   {"type": "Button", "m_Interactable": true}
class Button : public Selectable {
  public:
    static const FieldList<Button>& Fields();

    UiEvent<>& OnClick() { return m_OnClick; }

    void OnPointerClick(const PointerEvent&) override { Press(); }
    void Submit() override { Press(); }

  private:
    void Press();

    UiEvent<> m_OnClick;
};

}  // namespace Engine::Ui
