#pragma once

#include <vector>

#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiEvent.hpp"

namespace Engine::Ui {

class ToggleGroup;

// An on/off widget: a click or the keys flip it, its graphic (the check mark) shows only while
// it is on, and listeners hear every change. In a group, turning one on turns the others off,
// and the one that is on cannot be turned off unless the group allows all to be off.
//   {"type": "Toggle", "m_IsOn": false, "m_Graphic": {"ref": "Background/Checkmark"},
//    "m_Group": {"ref": "Navigation"}}
class Toggle : public Selectable {
  public:
    static const FieldList<Toggle>& Fields();

    bool IsOn() const { return m_IsOn; }
    // Listeners hear the change; nothing when the value stays.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* Group() const;
    void SetGroup(ToggleGroup* group);
    Graphic* CheckGraphic() const { return m_Graphic.Get(); }

    UiEvent<bool>& OnValueChanged() { return m_OnValueChanged; }

    void OnPointerClick(const PointerEvent&) override { Flip(); }
    void Submit() override { Flip(); }

  protected:
    void OnCreate() override;
    void OnDestroy() override;
    void OnLateFrame() override;

  private:
    void Flip();
    void Set(bool on, bool notify);

    bool m_IsOn = false;
    Ref<Graphic> m_Graphic;
    Ref<ToggleGroup> m_Group;
    UiEvent<bool> m_OnValueChanged;
};

// Keeps at most one of its toggles on.
//   {"type": "ToggleGroup", "m_AllowSwitchOff": false}
class ToggleGroup : public Component {
  public:
    static const FieldList<ToggleGroup>& Fields();

    bool AllowSwitchOff() const { return m_AllowSwitchOff; }
    void SetAllowSwitchOff(bool allow) { m_AllowSwitchOff = allow; }
    bool AnyTogglesOn() const;
    void SetAllTogglesOff();

  private:
    friend class Toggle;
    void Add(Toggle& toggle);
    void Remove(Toggle& toggle);
    // A toggle of the group turned on: the others go off.
    void TurnedOn(Toggle& toggle);

    bool m_AllowSwitchOff = false;
    std::vector<Ref<Toggle>> m_Toggles;
};

}  // namespace Engine::Ui
