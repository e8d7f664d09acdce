/*
 * Edits a UTF-8 string from the keyboard and mirrors it in a text label. A click or Submit starts
 * the edit, which claims text entry from Input; OnFrame then applies typing and Backspace, and a
 * second Submit ends it and reports the result. Typing and SetText both pass through Append, which
 * applies the filter and the limit.
 */
#include "engine/ui/InputField.hpp"

#include "engine/input/Input.hpp"
#include "engine/render/Font.hpp"

namespace Engine::Ui {

const FieldList<InputField>& InputField::Fields() {
    static const FieldList<InputField> fields = [] {
        FieldList<InputField> list;
        AddSelectableFields(list)
            .Field("m_TextComponent", &InputField::m_TextComponent)
            .Field("m_Text", &InputField::m_Text)
            .Field("m_CharacterLimit", &InputField::m_CharacterLimit);
        return list;
    }();
    return fields;
}

std::size_t InputField::CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); ++count) {
        NextCodePoint(text, offset);
    }
    return count;
}

bool InputField::Append(std::string_view typed) {
    bool added = false;
    std::size_t count = CharacterCount(m_Text);
    for (std::size_t offset = 0; offset < typed.size();) {
        const std::size_t start = offset;
        const char32_t codePoint = NextCodePoint(typed, offset);
        const std::string_view bytes = typed.substr(start, offset - start);
        // Malformed bytes read as U+FFFD one byte at a time; a real U+FFFD has its three.
        const bool malformed = codePoint == 0xFFFD && bytes != "\xEF\xBF\xBD";
        // Skipped characters do not count towards the limit. With a limit of 3 and "ab" held,
        // typing "c", a newline and "d" adds the "c", skips the newline and stops at the "d".
        if (malformed || codePoint < 0x20 || codePoint == 0x7F) {
            continue;
        }
        if (m_CharacterLimit > 0 && count >= static_cast<std::size_t>(m_CharacterLimit)) {
            break;
        }
        m_Text += bytes;
        ++count;
        added = true;
    }
    return added;
}

// Does not raise OnValueChanged, which comes from OnFrame alone.
void InputField::SetText(std::string_view text) {
    m_Text.clear();
    Append(text);
    Show({});
}

void InputField::Show(std::string_view composition) {
    if (Text* label = m_TextComponent.Get()) {
        label->SetText(composition.empty() ? m_Text : m_Text + std::string(composition));
    }
}

void InputField::SetEditing(bool editing) {
    // Without this test, disabling a field that is not being edited would switch off text entry
    // for another one.
    if (editing != m_Editing) {
        m_Editing = editing;
        Input::SetTextEntry(editing);
    }
}

void InputField::OnPointerClick(const PointerEvent&) {
    if (IsInteractable()) {
        Select();
        SetEditing(true);
    }
}

void InputField::Submit() {
    if (!m_Editing) {
        SetEditing(IsInteractable());
        return;
    }
    // The edit is closed before the listeners run, so they see Editing() as false.
    SetEditing(false);
    Show({});
    m_OnEndEdit.Invoke(m_Text);
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    SetEditing(false);
}

void InputField::OnFrame() {
    if (!m_Editing) {
        return;
    }
    bool changed = Append(Input::TextTyped());
    // For "é", stored as C3 A9, the loop removes A9 and the step after it C3.
    if (Input::GetKeyDown(Key::Backspace) && !m_Text.empty()) {
        // Drop the continuation bytes, then the lead byte: one whole character.
        while (!m_Text.empty() && (static_cast<unsigned char>(m_Text.back()) & 0xC0) == 0x80) {
            m_Text.pop_back();
        }
        if (!m_Text.empty()) {
            m_Text.pop_back();
        }
        changed = true;
    }
    // Shown each frame, as the composition can change while m_Text does not.
    Show(Input::TextComposition());
    if (changed) {
        m_OnValueChanged.Invoke(m_Text);
    }
}

}  // namespace Engine::Ui
