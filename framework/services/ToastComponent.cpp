/*
 * Shows a short message by copying a template under the component's object, listing it and
 * starting an upward tween. The list is what stops a text from appearing twice, and the tween's
 * completion removes the entry and destroys the object, after which the same text can be shown
 * again.
 */
#include "framework/services/ToastComponent.hpp"

#include <algorithm>

#include "engine/assets/Assets.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiTweens.hpp"

namespace QuorvelFramework::Runtime {

void ToastComponent::OnCreate() {
    QuorvelFrameworkComponent::OnCreate();
    m_Toast = Engine::Assets::LoadTemplate("UIPrefab/Toast");
}

void ToastComponent::MakeText(std::string_view text) {
    if (m_Toast == nullptr ||
        std::any_of(m_ToastDataList.begin(), m_ToastDataList.end(),
                    [&](const ToastData& data) { return data.Value == text; })) {
        return;
    }
    Engine::SceneObject* toast = m_Toast->Instantiate(GetScene(), &Owner());
    // Nothing has been listed yet, so a failed copy does not block a later attempt with the same
    // text.
    if (toast == nullptr) {
        return;
    }
    if (Engine::SceneObject* label = toast->Find("Label")) {
        if (auto* labelText = label->GetComponent<Engine::Ui::Text>()) {
            labelText->SetText(text);
        }
    }
    m_ToastDataList.push_back({std::string(text), toast});
    auto* rect = toast->GetComponent<Engine::UiRect>();
    if (rect == nullptr) {
        return;
    }
    const Engine::Ref<Engine::SceneObject> held(toast);
    const Engine::Ref<ToastComponent> self(this);
    // The end is relative to the template's own position: a start at y = -100 ends at 200.
    Engine::AnchorPosY(*rect, rect->AnchoredPosition().y + kRise, kSeconds)
        .OnComplete([held, self] {
            if (ToastComponent* component = self.Get()) {
                std::erase_if(component->m_ToastDataList,
                              [&](const ToastData& data) { return data.Object == held; });
            }
            // The object is destroyed through its own scene, so this works even when the component
            // is already gone.
            if (Engine::SceneObject* object = held.Get()) {
                object->GetScene().Destroy(object);
            }
        });
}

}  // namespace QuorvelFramework::Runtime
