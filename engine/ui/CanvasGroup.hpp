#pragma once

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine::Ui {

// Fades and locks a whole subtree: its alpha multiplies every graphic below, a group that is
// not interactable makes the widgets below ignore the pointer and keys (they still catch it),
// and one that does not block lets the pointer through to what lies beneath. Groups nest
// (alphas multiply, any locked group locks) unless one ignores its parents' groups.
//   {"type": "CanvasGroup", "m_Alpha": 1, "m_Interactable": true, "m_BlocksRaycasts": true}
class CanvasGroup final : public Component {
  public:
    static const FieldList<CanvasGroup>& Fields();

    float Alpha() const { return m_Alpha; }
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    bool Interactable() const { return m_Interactable; }
    void SetInteractable(bool interactable) { m_Interactable = interactable; }
    bool BlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool blocks) { m_BlocksRaycasts = blocks; }
    bool IgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool ignore) { m_IgnoreParentGroups = ignore; }

    // Whether widgets on this object may answer, as the enabled groups on it and above say
    // (the first group on each object counts). Every widget asks this every frame.
    static bool AllowsInteraction(const SceneObject& object);

  private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

}  // namespace Engine::Ui
