/*
 * Derives a widget's tint from its flags, its canvas groups and the scene's selection. The pointer
 * handlers just set flags; the late frame reads them and tints the target graphic. The selection
 * itself is held by UiSystem, not by the widget.
 */
#include "engine/ui/Selectable.hpp"

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/UiSystem.hpp"

namespace Engine::Ui {

bool Selectable::IsInteractable() const {
    return m_Interactable && CanvasGroup::AllowsInteraction(Owner());
}

bool Selectable::Selected() const {
    const UiSystem* system = GetScene().GetSystem<UiSystem>();
    return system != nullptr && system->Selected() == this;
}

void Selectable::Select() {
    UiSystem::Of(GetScene()).SetSelected(this);
}

// Disabled wins over pressed, and pressed over highlighted.
glm::vec4 Selectable::StateColor() const {
    if (!IsInteractable()) {
        return m_DisabledColor;
    }
    if (m_Pressed) {
        return m_PressedColor;
    }
    return m_Hovered || Selected() ? m_HighlightedColor : m_NormalColor;
}

void Selectable::OnCreate() {
    // Without a target the widget tints the graphic on its own object.
    if (!m_TargetGraphic) {
        m_TargetGraphic = Owner().GetComponent<Graphic>();
    }
}

void Selectable::OnEnable() {
    UiSystem::Of(GetScene());
}

void Selectable::OnDisable() {
    m_Hovered = false;
    m_Pressed = false;
    if (Graphic* graphic = m_TargetGraphic.Get()) {
        graphic->SetTint(glm::vec4(1.0f));
    }
}

// Recomputed each late frame, so a change in a canvas group needs no notification here.
void Selectable::OnLateFrame() {
    if (Graphic* graphic = m_TargetGraphic.Get()) {
        graphic->SetTint(StateColor());
    }
}

}  // namespace Engine::Ui
