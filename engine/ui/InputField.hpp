#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ui/Selectable.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiEvent.hpp"

namespace Engine::Ui {

// A one-line text entry. A click (or Enter on it while selected) starts editing; while editing
// it takes the typed text (UTF-8 from the desktop's text input) up to its character limit,
// counted in characters (0: none), and drops malformed bytes and control characters, so it
// never holds a split sequence; Backspace removes the last character whole; Enter ends the
// edit. An input method's composition shows after the text until it is committed. While it
// is edited the keyboard is the field's (Input::SetTextEntry): a typed space or letter reaches
// neither the game nor the selection.
//   {"type": "InputField", "m_TextComponent": {"ref": "Name/Text"}, "m_CharacterLimit": 12}
class InputField : public Selectable {
  public:
    static const FieldList<InputField>& Fields();

    const std::string& GetText() const { return m_Text; }
    // Kept to the limit and to whole, valid characters.
    void SetText(std::string_view text);
    int32_t CharacterLimit() const { return m_CharacterLimit; }
    void SetCharacterLimit(int32_t limit) { m_CharacterLimit = limit; }
    bool Editing() const { return m_Editing; }

    UiEvent<const std::string&>& OnValueChanged() { return m_OnValueChanged; }
    UiEvent<const std::string&>& OnEndEdit() { return m_OnEndEdit; }

    void OnPointerClick(const PointerEvent&) override;
    void Submit() override;

    // How many characters a UTF-8 text holds.
    static std::size_t CharacterCount(std::string_view text);

  protected:
    void OnFrame() override;
    void OnDisable() override;

  private:
    // Starts or ends the edit; while it lasts the keyboard is the field's (Input::TextEntry).
    void SetEditing(bool editing);
    // Append what fits of the text; true when something was added.
    bool Append(std::string_view typed);
    void Show(std::string_view composition);

    Ref<Text> m_TextComponent;
    std::string m_Text;
    int32_t m_CharacterLimit = 0;
    bool m_Editing = false;
    UiEvent<const std::string&> m_OnValueChanged;
    UiEvent<const std::string&> m_OnEndEdit;
};

}  // namespace Engine::Ui
