#pragma once

#include <memory>
#include <string>

#include "engine/assets/FieldCodec.hpp"
#include "engine/assets/Template.hpp"
#include "engine/scene/Object.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/parts/DialogPart.hpp"

namespace QuorvelFramework::Runtime {

// Dialogs with a title, a message and buttons chosen by flags. A dialog is a copy of the
// dialog template ("Panel/Header/Title", "Panel/Label", and "Panel/DialogBtn" holding the
// buttons) made under the parent object, each button a copy of the button template (a button
// with a child "Text"). The templates default to "UIPrefab/Dialog" and "UIPrefab/Btn", loaded
// on first use; the parent defaults to this component's object. The first button is selected,
// so the keys work the dialog too.
//   {"type": "DialogComponent", "m_Dialog": "UIPrefab/Dialog", "m_Btn": "UIPrefab/Btn",
//    "m_Parent": {"ref": "Canvas"}}
class DialogComponent : public QuorvelFrameworkComponent, public DialogPart {
  public:
    static const Engine::FieldList<DialogComponent>& Fields();

    void Show(std::string_view title, std::string_view content, DialogButton dialogButton,
              std::function<void(DialogResult)> callBack,
              const std::vector<std::string>& btnLabels) override;
    // The dialog made by the last Show, while it is open.
    Engine::SceneObject* LastDialog() const { return m_LastDialog.Get(); }

  private:
    std::string m_Dialog = "UIPrefab/Dialog";
    std::string m_Btn = "UIPrefab/Btn";
    Engine::Ref<Engine::SceneObject> m_Parent;
    std::shared_ptr<const Engine::Template> m_DialogTemplate;
    std::shared_ptr<const Engine::Template> m_BtnTemplate;
    Engine::Ref<Engine::SceneObject> m_LastDialog;
};

}  // namespace QuorvelFramework::Runtime
