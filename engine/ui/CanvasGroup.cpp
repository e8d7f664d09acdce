#include "engine/ui/CanvasGroup.hpp"

#include <typeinfo>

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
        // The type compared, not cast: the class is final, and a cast for every component of
        // every parent was a good part of a frame's widget colours.
        const CanvasGroup* group = nullptr;
        for (std::size_t i = 0; i < at->ComponentCount() && group == nullptr; ++i) {
            const Component* component = at->ComponentAt(i);
            if (typeid(*component) == typeid(CanvasGroup)) {
                group = static_cast<const CanvasGroup*>(component);
            }
        }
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
