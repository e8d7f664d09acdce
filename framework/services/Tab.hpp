#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/assets/Template.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Toggle.hpp"

namespace QuorvelFramework::Runtime {

// A tab bar: a row of toggles under Navigation (which carries a toggle group and may carry a
// horizontal layout group), one page per toggle under Content. Toggle and Page name the
// templates of one tab's toggle (with a child "Label") and of its page.
//   {"type": "Tab", "Toggle": "UIPrefab/TabToggle", "Page": "UIPrefab/TabPage",
//    "Navigation": {"ref": "Tabs/Navigation"}, "Content": {"ref": "Tabs/Content"}}
class Tab : public Engine::Component {
  public:
    // One tab: its label, what to call when its page is shown (the page, and whether it was
    // shown before), its selection priority (lowest first), and what Refresh made for it.
    struct TabData {
        std::string Label;
        std::function<void(Engine::SceneObject* page, bool hasShow)> ClickCallback;
        int32_t Order = 0;
        bool HasShow = false;
        Engine::Ref<Engine::Ui::Toggle> Toggle;
        Engine::Ref<Engine::SceneObject> Transform;
    };

    static const Engine::FieldList<Tab>& Fields();

    void AddTab(std::string label,
                std::function<void(Engine::SceneObject* page, bool hasShow)> clickCallback,
                int32_t order);
    // Rebuild the toggles and pages from the tab list; with a row layout, the row is laid out
    // for one frame and then the tab of the lowest order is selected.
    void Refresh();
    // Empty the lists and destroy every child of Navigation and Content.
    void Clear();
    void RefreshEnableTab();
    void RefreshAllTab();
    void ResetAllTab();

    std::vector<Engine::Ref<Engine::Ui::Toggle>> Toggles;
    std::vector<Engine::Ref<Engine::SceneObject>> Pages;
    std::function<void(Engine::Ui::Toggle*, bool)> CustomSelectChanged;
    const std::vector<TabData>& TabDataList() const { return m_TabDataList; }

  private:
    void DestroyChildren();
    void Changed(std::size_t index, bool on);
    void SelectFirst();

    std::string m_Toggle;
    std::string m_Page;
    Engine::Ref<Engine::SceneObject> m_Navigation;
    Engine::Ref<Engine::SceneObject> m_Content;
    std::vector<TabData> m_TabDataList;
};

}  // namespace QuorvelFramework::Runtime
