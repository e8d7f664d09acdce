/*
 * Builds each dialog from two templates and reports the chosen button through a callback. Show
 * loads the templates, copies the dialog, fills its labels, then adds one button per requested
 * result. Each button's listener shares the one callback and a reference to its own dialog, so an
 * answer calls back and then destroys that dialog, even if a later Show has replaced the last one.
 */
#include "framework/services/DialogComponent.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"

namespace QuorvelFramework::Runtime {

namespace {

// A null root, a missing child or a child without a Text component leaves everything as it is, so
// a template may lack any of the labels.
void SetLabel(Engine::SceneObject* root, std::string_view path, std::string_view text) {
    Engine::SceneObject* object = root != nullptr ? root->Find(path) : nullptr;
    if (auto* label = object != nullptr ? object->GetComponent<Engine::Ui::Text>() : nullptr) {
        label->SetText(text);
    }
}

}  // namespace

const Engine::FieldList<DialogComponent>& DialogComponent::Fields() {
    static const auto fields = Engine::FieldList<DialogComponent>()
                                   .Field("m_Dialog", &DialogComponent::m_Dialog)
                                   .Field("m_Btn", &DialogComponent::m_Btn)
                                   .Field("m_Parent", &DialogComponent::m_Parent);
    return fields;
}

void DialogComponent::Show(std::string_view title, std::string_view content,
                           DialogButton dialogButton, std::function<void(DialogResult)> callBack,
                           const std::vector<std::string>& btnLabels) {
    // A failed load leaves the pointer null, so the next Show tries again.
    if (m_DialogTemplate == nullptr) {
        m_DialogTemplate = Engine::Assets::LoadTemplate(m_Dialog);
    }
    if (m_BtnTemplate == nullptr) {
        m_BtnTemplate = Engine::Assets::LoadTemplate(m_Btn);
    }
    if (m_DialogTemplate == nullptr) {
        return;
    }
    Engine::SceneObject* parent = m_Parent ? m_Parent.Get() : &Owner();
    Engine::SceneObject* dialog = m_DialogTemplate->Instantiate(GetScene(), parent);
    if (dialog == nullptr) {
        return;
    }
    m_LastDialog = dialog;
    SetLabel(dialog, "Panel/Header/Title", title);
    SetLabel(dialog, "Panel/Label", content);
    Engine::SceneObject* row = dialog->Find("Panel/DialogBtn");
    // Without a button row or button template the dialog still stays open, showing its title and
    // message, and the callback is dropped unused.
    if (row == nullptr || m_BtnTemplate == nullptr) {
        return;
    }
    static constexpr DialogResult kOrder[] = {DialogResult::None, DialogResult::OK,
                                              DialogResult::Cancel, DialogResult::Yes,
                                              DialogResult::No};
    const auto flags = static_cast<int32_t>(dialogButton);
    const Engine::Ref<Engine::SceneObject> held(dialog);
    // All listeners hold the same function object, so the callback is moved once here instead of
    // being copied for each button.
    auto shared = std::make_shared<std::function<void(DialogResult)>>(std::move(callBack));
    std::size_t index = 0;
    bool selected = false;
    for (DialogResult result : kOrder) {
        const auto bit = static_cast<int32_t>(result);
        // A result needs all its bits in the flags. Labels go to the accepted results in the order
        // of kOrder: if just Yes and No pass and one label is given, Yes takes it and No gets no
        // button.
        if ((flags & bit) != bit || index >= btnLabels.size()) {
            continue;
        }
        Engine::SceneObject* button = m_BtnTemplate->Instantiate(GetScene(), row);
        if (button == nullptr) {
            continue;
        }
        SetLabel(button, "Text", btnLabels[index]);
        ++index;
        auto* widget = button->GetComponent<Engine::Ui::Button>();
        if (widget == nullptr) {
            continue;
        }
        widget->OnClick().AddListener([held, shared, result] {
            Engine::SceneObject* open = held.Get();
            // One answer per dialog: a second click in the same frame finds it closing.
            if (open == nullptr || open->IsDestroyed()) {
                return;
            }
            // An empty callback is allowed; the click then only closes the dialog. The callback
            // runs first, while the dialog still exists.
            if (*shared) {
                (*shared)(result);
            }
            open->GetScene().Destroy(open);
        });
        if (!selected) {
            widget->Select();
            selected = true;
        }
    }
}

}  // namespace QuorvelFramework::Runtime
