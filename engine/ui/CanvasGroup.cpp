#include "engine/ui/CanvasGroup.hpp"

#include "engine/scene/SceneObject.hpp"

namespace Engine::Ui {

const FieldList<CanvasGroup>& CanvasGroup::Fields() {
    static const FieldList<CanvasGroup> fields =
        FieldList<CanvasGroup>()
            .Field("m_Alpha", &CanvasGroup::m_Alpha)
            .Field("m_Interactable", &CanvasGroup::m_Interactable)
            .Field("m_BlocksRaycasts", &CanvasGroup::m_BlocksRaycasts)
            .Field("m_IgnoreParentGroups", &CanvasGroup::m_IgnoreParentGroups);
    return fields;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
    for (const SceneObject* at = &object; at != nullptr; at = at->Parent()) {
        const auto* group = at->GetComponent<CanvasGroup>();
        if (group == nullptr || !group->Enabled()) {
            continue;
        }
        if (!group->m_Interactable) {
            return false;
        }
        if (group->m_IgnoreParentGroups) {
            return true;
        }
    }
    return true;
}

}  // namespace Engine::Ui
