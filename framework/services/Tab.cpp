/*
 * Builds a tab bar in two stages: AddTab only records entries, and Refresh turns the recorded list
 * into toggle and page objects. Each toggle's listener carries its tab's index to Changed, which
 * shows or hides the page and runs the callbacks. When the navigation has a row layout, a task for
 * the next frame switches that layout off and calls SelectFirst. RefreshEnableTab and
 * RefreshAllTab rerun click callbacks on pages already built, while ResetAllTab only resets the
 * shown flags.
 */
#include "framework/services/Tab.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/LayoutGroup.hpp"
#include "engine/ui/Text.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/UtilityScheduler.hpp"

namespace QuorvelFramework::Runtime {

const Engine::FieldList<Tab>& Tab::Fields() {
    static const auto fields = Engine::FieldList<Tab>()
                                   .Field("Toggle", &Tab::m_Toggle)
                                   .Field("Page", &Tab::m_Page)
                                   .Field("Navigation", &Tab::m_Navigation)
                                   .Field("Content", &Tab::m_Content);
    return fields;
}

void Tab::AddTab(std::string label,
                 std::function<void(Engine::SceneObject* page, bool hasShow)> clickCallback,
                 int32_t order) {
    // The entry starts as not shown, with empty references to its toggle and page. Refresh fills
    // those in, so a tab added later has no objects until the next Refresh.
    m_TabDataList.push_back({std::move(label), std::move(clickCallback), order, false, {}, {}});
}

void Tab::DestroyChildren() {
    for (const auto& parent : {m_Navigation, m_Content}) {
        if (Engine::SceneObject* object = parent.Get()) {
            for (std::size_t i = 0; i < object->ChildCount(); ++i) {
                GetScene().Destroy(object->Child(i));
            }
        }
    }
}

void Tab::Clear() {
    // With the tab list emptied as well, a late change from an old toggle fails the index check in
    // Changed and runs no callback.
    Toggles.clear();
    Pages.clear();
    m_TabDataList.clear();
    DestroyChildren();
}

void Tab::Refresh() {
    DestroyChildren();
    Engine::SceneObject* navigation = m_Navigation.Get();
    Engine::SceneObject* content = m_Content.Get();
    auto toggleTemplate = m_Toggle.empty() ? nullptr : Engine::Assets::LoadTemplate(m_Toggle);
    auto pageTemplate = m_Page.empty() ? nullptr : Engine::Assets::LoadTemplate(m_Page);
    // The old children have already been handed to Destroy, so a missing template or parent means
    // nothing is built in their place.
    if (navigation == nullptr || content == nullptr || toggleTemplate == nullptr ||
        pageTemplate == nullptr) {
        Log::Error("{0}: a tab bar needs its Toggle, Page, Navigation and Content.",
                   Owner().Path());
        return;
    }
    auto* group = navigation->GetComponent<Engine::Ui::ToggleGroup>();
    if (group != nullptr) {
        // Lets the group have no selected toggle while the bar is being built; SelectFirst
        // withdraws this just before it turns one on.
        group->SetAllowSwitchOff(true);
    }
    for (std::size_t i = 0; i < m_TabDataList.size(); ++i) {
        TabData& data = m_TabDataList[i];
        Engine::SceneObject* toggleObject = toggleTemplate->Instantiate(GetScene(), navigation);
        Engine::SceneObject* page = pageTemplate->Instantiate(GetScene(), content);
        if (toggleObject == nullptr || page == nullptr) {
            continue;
        }
        toggleObject->SetName(std::to_string(i));
        if (Engine::SceneObject* label = toggleObject->Find("Label")) {
            if (auto* text = label->GetComponent<Engine::Ui::Text>()) {
                text->SetText(data.Label);
            }
        }
        toggleObject->SetActive(true);
        auto* toggle = toggleObject->GetComponent<Engine::Ui::Toggle>();
        Toggles.emplace_back(toggle);
        if (toggle != nullptr) {
            toggle->SetGroup(group);
            // The listener keeps a reference and an index, not pointers into the list: the tab bar
            // may be gone when the toggle changes, and adding tabs can move the entries in memory.
            const Engine::Ref<Tab> self(this);
            toggle->OnValueChanged().AddListener([self, i](bool on) {
                if (Tab* tab = self.Get()) {
                    tab->Changed(i, on);
                }
            });
        }
        Log::Debug(data.Label);
        Pages.emplace_back(page);
        data.Toggle = toggle;
        data.Transform = page;
    }
    auto* row = navigation->GetComponent<Engine::Ui::HorizontalLayoutGroup>();
    // The first selection hangs on the row layout: without one, Refresh ends here and selects no
    // tab itself.
    if (row == nullptr) {
        return;
    }
    row->SetEnabled(true);
    const Engine::Ref<Tab> self(this);
    const Engine::Ref<Engine::Ui::HorizontalLayoutGroup> heldRow(row);
    // The row stays enabled until the next frame so that it can place the new toggles. Row and tab
    // bar are checked separately because either may be gone by then.
    Utility::Scheduler::Run(Utility::Scheduler::NextFrameMethod([self, heldRow] {
        if (Engine::Ui::HorizontalLayoutGroup* laidOut = heldRow.Get()) {
            laidOut->SetEnabled(false);
        }
        if (Tab* tab = self.Get()) {
            tab->SelectFirst();
        }
    }));
}

void Tab::SelectFirst() {
    if (m_TabDataList.empty()) {
        return;
    }
    Engine::SceneObject* navigation = m_Navigation.Get();
    if (auto* group =
            navigation != nullptr ? navigation->GetComponent<Engine::Ui::ToggleGroup>() : nullptr) {
        group->SetAllowSwitchOff(false);
    }
    std::size_t lowest = 0;
    // The strict comparison keeps the earlier tab on a tie: orders 2, 1, 1 select index 1.
    for (std::size_t i = 1; i < m_TabDataList.size(); ++i) {
        if (m_TabDataList[i].Order < m_TabDataList[lowest].Order) {
            lowest = i;
        }
    }
    // The page is not touched here; showing it is left to the listener that Refresh attached,
    // which goes through Changed.
    if (Engine::Ui::Toggle* toggle = m_TabDataList[lowest].Toggle.Get()) {
        toggle->SetIsOn(true);
    }
}

void Tab::Changed(std::size_t index, bool on) {
    if (index >= m_TabDataList.size()) {
        return;
    }
    TabData& data = m_TabDataList[index];
    Engine::SceneObject* page = data.Transform.Get();
    if (on) {
        // The callback runs before the page is activated, so it can fill the page first. It gets
        // false on the first showing and true on later ones, until ResetAllTab clears the flag.
        if (data.ClickCallback) {
            data.ClickCallback(page, data.HasShow);
        }
        if (page != nullptr) {
            page->SetActive(true);
        }
        data.HasShow = true;
    } else if (page != nullptr) {
        page->SetActive(false);
    }
    // Runs for toggles turned off as well as on, after the page has been switched.
    if (CustomSelectChanged) {
        CustomSelectChanged(data.Toggle.Get(), on);
    }
}

void Tab::RefreshEnableTab() {
    for (std::size_t i = 0; i < Toggles.size() && i < m_TabDataList.size(); ++i) {
        Engine::Ui::Toggle* toggle = Toggles[i].Get();
        if (toggle != nullptr && toggle->IsOn() && m_TabDataList[i].ClickCallback) {
            // Passing false presents the page as not shown before, whatever HasShow says; the
            // stored flag stays as it is.
            m_TabDataList[i].ClickCallback(Pages[i].Get(), false);
        }
    }
}

void Tab::RefreshAllTab() {
    for (std::size_t i = 0; i < Toggles.size() && i < m_TabDataList.size(); ++i) {
        if (m_TabDataList[i].ClickCallback) {
            m_TabDataList[i].ClickCallback(Pages[i].Get(), false);
        }
    }
}

void Tab::ResetAllTab() {
    for (std::size_t i = 0; i < Toggles.size() && i < m_TabDataList.size(); ++i) {
        // The callback does not run here; it sees the cleared flag when the tab is next turned on.
        m_TabDataList[i].HasShow = false;
    }
}

}  // namespace QuorvelFramework::Runtime
