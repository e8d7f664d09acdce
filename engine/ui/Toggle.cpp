/*
 * Runs on/off widgets and the groups that keep them exclusive. User input comes in through Flip,
 * which applies the rules for users, while the setters go straight to Set; both end in Set, which
 * stores the value, tells the group, updates the check graphic and then calls the listeners. The
 * group turns the others off through their own SetIsOn, and since Set reports to the group only
 * when turning on, this does not bounce back.
 */
#include "engine/ui/Toggle.hpp"

#include <algorithm>

namespace Engine::Ui {

const FieldList<Toggle>& Toggle::Fields() {
    static const FieldList<Toggle> fields = [] {
        FieldList<Toggle> list;
        AddSelectableFields(list)
            .Field("m_IsOn", &Toggle::m_IsOn)
            .Field("m_Graphic", &Toggle::m_Graphic)
            .Field("m_Group", &Toggle::m_Group);
        return list;
    }();
    return fields;
}

// Joining happens at creation, so among toggles of a group loaded as on, each one created turns
// off those that joined before it and the last one stays on.
void Toggle::OnCreate() {
    Selectable::OnCreate();
    if (ToggleGroup* group = m_Group.Get()) {
        group->Add(*this);
        if (m_IsOn) {
            group->TurnedOn(*this);
        }
    }
}

void Toggle::OnDestroy() {
    if (ToggleGroup* group = m_Group.Get()) {
        group->Remove(*this);
    }
}

void Toggle::OnLateFrame() {
    Selectable::OnLateFrame();
    // Set also does this on a change; repeating it here covers a value that reached m_IsOn through
    // the field list instead.
    if (Graphic* check = m_Graphic.Get()) {
        check->SetEnabled(m_IsOn);
    }
}

ToggleGroup* Toggle::Group() const {
    return m_Group.Get();
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = m_Group.Get()) {
        old->Remove(*this);
    }
    m_Group = group;
    if (group != nullptr) {
        group->Add(*this);
        if (m_IsOn) {
            group->TurnedOn(*this);
        }
    }
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Flip() {
    // These checks bind only clicks and Submit: SetIsOn from code works on a disabled toggle and
    // can turn off the last one in a group.
    if (!IsActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    ToggleGroup* group = m_Group.Get();
    // The one toggle on in a group that needs one stays on.
    if (m_IsOn && group != nullptr && !group->AllowSwitchOff()) {
        return;
    }
    SetIsOn(!m_IsOn);
}

void Toggle::Set(bool on, bool notify) {
    if (on == m_IsOn) {
        return;
    }
    // Stored before the group is told, because the other toggles' listeners run inside TurnedOn
    // and should already see this one as on. With A on and B clicked, A's listeners hear false
    // first, then B's hear true.
    m_IsOn = on;
    if (ToggleGroup* group = m_Group.Get(); group != nullptr && on) {
        group->TurnedOn(*this);
    }
    if (Graphic* check = m_Graphic.Get()) {
        check->SetEnabled(on);
    }
    // Silences this toggle only; those the group turned off have notified their listeners already.
    if (notify) {
        m_OnValueChanged.Invoke(on);
    }
}

const FieldList<ToggleGroup>& ToggleGroup::Fields() {
    static const FieldList<ToggleGroup> fields =
        FieldList<ToggleGroup>().Field("m_AllowSwitchOff", &ToggleGroup::m_AllowSwitchOff);
    return fields;
}

void ToggleGroup::Add(Toggle& toggle) {
    if (std::find(m_Toggles.begin(), m_Toggles.end(), Ref<Toggle>(&toggle)) == m_Toggles.end()) {
        m_Toggles.emplace_back(&toggle);
    }
}

void ToggleGroup::Remove(Toggle& toggle) {
    // Entries whose toggle is gone are swept out along with the one asked for.
    std::erase_if(m_Toggles, [&](const Ref<Toggle>& held) {
        return held.Get() == nullptr || held.Get() == &toggle;
    });
}

void ToggleGroup::TurnedOn(Toggle& toggle) {
    // Goes by index because SetIsOn runs listeners, which may add or remove toggles and so
    // invalidate iterators.
    for (std::size_t i = 0; i < m_Toggles.size(); ++i) {
        Toggle* other = m_Toggles[i].Get();
        if (other != nullptr && other != &toggle && other->IsOn()) {
            other->SetIsOn(false);
        }
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(m_Toggles.begin(), m_Toggles.end(), [](const Ref<Toggle>& toggle) {
        return toggle.Get() != nullptr && toggle.Get()->IsOn();
    });
}

void ToggleGroup::SetAllTogglesOff() {
    const bool allowed = m_AllowSwitchOff;
    // SetIsOn does not look at this flag; Flip does, so it matters to listeners that submit a
    // toggle during the loop.
    m_AllowSwitchOff = true;
    for (std::size_t i = 0; i < m_Toggles.size(); ++i) {
        if (Toggle* toggle = m_Toggles[i].Get()) {
            toggle->SetIsOn(false);
        }
    }
    m_AllowSwitchOff = allowed;
}

}  // namespace Engine::Ui
