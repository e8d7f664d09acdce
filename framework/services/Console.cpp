/*
 * Keeps a bounded log and shows it through a small set of reused rows. Log stores each message and
 * cuts its condition into m_Lines, DropOldest trims both together, and OnLateFrame, only while the
 * console is active, places the rows over the lines in view and fills the stack trace pane.
 * Messages carry running numbers that do not change when older ones go; a number minus
 * m_FirstMessage is the position in m_Messages. Changes set m_RowsDirty or m_StackTraceDirty, so
 * several in one frame cost one update.
 */
#include "framework/services/Console.hpp"

#include <algorithm>
#include <cmath>

#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Toggle.hpp"
#include "engine/ui/UiRect.hpp"
#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

namespace {

constexpr glm::vec4 kRowColor{0.0f, 0.0f, 0.0f, 0.0f};
constexpr glm::vec4 kSelectedRowColor{0.55f, 0.7f, 1.0f, 0.45f};

// The byte length of the first `count` characters (a stray byte counts as one).
std::size_t CharacterBytes(std::string_view text, std::size_t count) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are taken with the byte before
    // them: in "aé" (3 bytes) a count of 1 gives 1 and a count of 2 gives 3.
    std::size_t index = 0;
    for (std::size_t seen = 0; index < text.size() && seen < count; ++seen) {
        ++index;
        while (index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) {
            ++index;
        }
    }
    return index;
}

// Calls `piece` with each piece of at most `characters` characters, cut between characters;
// an empty text is one empty piece.
template <class Piece>
void ForEachPiece(std::string_view text, std::size_t characters, Piece&& piece) {
    // The count must be above 0: with 0 nothing is removed, and a text that is not empty would
    // loop forever.
    do {
        const std::size_t length = CharacterBytes(text, characters);
        piece(text.substr(0, length));
        text.remove_prefix(length);
    } while (!text.empty());
}

std::vector<std::string_view> Pieces(std::string_view text, std::size_t characters) {
    std::vector<std::string_view> pieces;
    // The views point into the text, which must outlive them unchanged.
    ForEachPiece(text, characters, [&](std::string_view piece) { pieces.push_back(piece); });
    return pieces;
}

// What a row shows of a line: up to its first line break, at most kRowBytes, whole characters.
std::string_view RowText(std::string_view line) {
    // Without a line break find_first_of gives npos, and substr then keeps the whole line.
    line = line.substr(0, line.find_first_of("\r\n"));
    if (line.size() <= Console::kRowBytes) {
        return line;
    }
    std::size_t end = Console::kRowBytes;
    // The byte at end is the first one left out. While it continues a character, the cut moves
    // back to that character's start and drops it whole. It can be read because the line is longer
    // than kRowBytes.
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
        --end;
    }
    return line.substr(0, end);
}

void SetText(Engine::SceneObject* object, std::string_view text) {
    if (Engine::SceneObject* label = object != nullptr ? object->Find("Label") : nullptr) {
        if (auto* component = label->GetComponent<Engine::Ui::Text>()) {
            component->SetText(text);
        }
    }
}

}  // namespace

const Engine::FieldList<Console>& Console::Fields() {
    static const auto fields = Engine::FieldList<Console>()
                                   .Field("Navigation", &Console::m_Navigation)
                                   .Field("NavigationScrollRect", &Console::m_NavigationScrollRect)
                                   .Field("Views", &Console::m_Views)
                                   .Field("LogPane", &Console::m_LogPane)
                                   .Field("LogScrollRect", &Console::m_LogScrollRect)
                                   .Field("StackTraceScrollRect", &Console::m_StackTraceScrollRect)
                                   .Field("SettingScrollRect", &Console::m_SettingScrollRect)
                                   .Field("LogLine", &Console::m_LogLine)
                                   .Field("RowHeight", &Console::m_RowHeight);
    return fields;
}

glm::vec4 Console::ColorOf(Engine::LogType type) {
    switch (type) {
        case Engine::LogType::Warning:
            return {0.72f, 0.52f, 0.0f, 1.0f};  // yellow, dark enough to read on the light list
        case Engine::LogType::Log:
            return {0.0f, 0.0f, 0.0f, 1.0f};
        // Every type other than Warning and Log is red.
        default:
            return {0.85f, 0.0f, 0.0f, 1.0f};
    }
}

void Console::OnCreate() {
    // Offsets and view heights are later divided by the row height, so it must be positive and
    // finite; the negated test also catches not a number, which compares false.
    if (!(m_RowHeight > 0.0f) || !std::isfinite(m_RowHeight)) {
        Log::Warning("{0}: row height {1} is not usable; 26 is used.", Owner().Path(), m_RowHeight);
        m_RowHeight = 26.0f;
    }
    BuildTabs();
    HookSettings();
    IsAwake = true;
}

void Console::BuildTabs() {
    Engine::SceneObject* navigation = m_NavigationScrollRect.Get();
    auto toggleTemplate =
        m_Navigation.empty() ? nullptr : Engine::Assets::LoadTemplate(m_Navigation);
    if (navigation == nullptr || toggleTemplate == nullptr) {
        Log::Error("{0}: the console needs its Navigation template and NavigationScrollRect.",
                   Owner().Path());
        return;
    }
    auto* group = navigation->GetComponent<Engine::Ui::ToggleGroup>();
    const Engine::Ref<Engine::SceneObject> panes[] = {m_LogPane, m_SettingScrollRect};
    const char* labels[] = {"日志", "设置"};
    std::vector<Engine::Ui::Toggle*> toggles;
    // Pane and label are paired by index, and the tab's object is named after it.
    for (std::size_t i = 0; i < 2; ++i) {
        Engine::SceneObject* object = toggleTemplate->Instantiate(GetScene(), navigation);
        auto* toggle = object != nullptr ? object->GetComponent<Engine::Ui::Toggle>() : nullptr;
        if (toggle == nullptr) {
            continue;
        }
        object->SetName(std::to_string(i));
        SetText(object, labels[i]);
        object->SetActive(true);
        toggle->SetGroup(group);
        // Captured by value as a Ref, so the listener can outlive this loop and finds null if the
        // pane is gone.
        const Engine::Ref<Engine::SceneObject> pane = panes[i];
        toggle->OnValueChanged().AddListener([pane](bool on) {
            if (Engine::SceneObject* shown = pane.Get()) {
                shown->SetActive(on);
            }
        });
        if (Engine::SceneObject* hidden = pane.Get()) {
            hidden->SetActive(false);
        }
        toggles.push_back(toggle);
    }
    // Done after the panes are hidden and the listeners are in place, so that turning on the first
    // tab can show its pane.
    if (!toggles.empty()) {
        toggles.front()->SetIsOn(true);
    }
}

void Console::HookSettings() {
    Engine::SceneObject* settings = m_SettingScrollRect.Get();
    if (settings == nullptr) {
        return;
    }
    // The listeners hold this Ref instead of a bare pointer, and do nothing once the console is
    // gone.
    const Engine::Ref<Console> self(this);
    auto button = [&](std::string_view name) -> Engine::Ui::Button* {
        Engine::SceneObject* object = settings->Find(name);
        return object != nullptr ? object->GetComponent<Engine::Ui::Button>() : nullptr;
    };
    if (auto* clear = button("ClearLogGameObject")) {
        clear->OnClick().AddListener([self] {
            if (Console* console = self.Get()) {
                console->ClearLines();
            }
        });
    }
    Engine::SceneObject* feedbackObject = settings->Find("Feedback");
    // Looked up once here; a missing field leaves the Ref empty, and the listener below then sends
    // an empty text.
    const Engine::Ref<Engine::Ui::InputField> feedback(
        feedbackObject != nullptr ? feedbackObject->GetComponent<Engine::Ui::InputField>()
                                  : nullptr);
    if (auto* send = button("SendFeedback")) {
        send->OnClick().AddListener([self, feedback] {
            Console* console = self.Get();
            if (console == nullptr) {
                return;
            }
            const std::string text =
                feedback.Get() != nullptr ? feedback.Get()->GetText() : std::string();
            console->m_OnSendFeedback.Invoke(text);
        });
    }
    if (auto* mail = button("SendMail")) {
        mail->OnClick().AddListener([self] {
            if (Console* console = self.Get()) {
                console->m_OnSendMail.Invoke();
            }
        });
    }
}

void Console::SetActive(bool isActive) {
    // Only the canvas is switched, and Log does not ask whether it is on, so messages are still
    // gathered while the console is hidden.
    if (auto* canvas = Owner().GetComponent<Engine::Ui::Canvas>()) {
        canvas->SetEnabled(isActive);
    }
}

bool Console::IsActive() const {
    const auto* canvas = Owner().GetComponent<Engine::Ui::Canvas>();
    return canvas != nullptr && canvas->Enabled() && Owner().ActiveInHierarchy();
}

void Console::Log(std::string_view condition, std::string_view stackTrace, Engine::LogType type) {
    // The scroll position is judged before the content grows, with a tolerance of 1; afterwards
    // the old end would no longer be the end.
    Engine::Ui::ScrollView* scroll = m_LogScrollRect.Get();
    // A list scrolled to its end follows what arrives.
    const bool following = scroll == nullptr || scroll->Offset() >= scroll->MaxOffset() - 1.0f;
    // With m_FirstMessage 10 and 5 messages kept, the new one is 15.
    const std::uint64_t number = m_FirstMessage + m_Messages.Size();
    Message message{condition.size(), type, 0};
    // Offsets count from the start of the condition. They also fit the stored text, where the
    // condition comes first. An empty condition still yields one line.
    ForEachPiece(condition, kMaxLineCharacters, [&](std::string_view piece) {
        m_Lines.PushBack(
            {number, static_cast<std::size_t>(piece.data() - condition.data()), piece.size()});
        ++message.LineCount;
    });
    m_Messages.Push({condition, stackTrace}, message);
    // Must come before the content size is set, which counts the lines that remain.
    DropOldest();
    m_RowsDirty = true;
    if (scroll != nullptr && scroll->Content() != nullptr) {
        scroll->Content()->SetSizeDelta(
            {scroll->Content()->SizeDelta().x, static_cast<float>(m_Lines.Size()) * m_RowHeight});
        if (following) {
            scroll->SetOffset(scroll->MaxOffset());
        }
    }
}

void Console::DropOldest() {
    std::size_t droppedLines = 0;
    // The newest message stays even when it alone is larger than kMaxBytes.
    while (m_Messages.Size() > 1 &&
           (m_Messages.Size() > kMaxMessages || m_Messages.Bytes() > kMaxBytes)) {
        const std::size_t lines = m_Messages.MetaAt(0).LineCount;
        // Messages and lines are queued in the same order, so the oldest message's lines are the
        // first in m_Lines and its LineCount says how many to remove.
        for (std::size_t i = 0; i < lines; ++i) {
            m_Lines.PopFront();
        }
        droppedLines += lines;
        m_Messages.PopFront();
        ++m_FirstMessage;
    }
    // The selected message was among those dropped; the text already copied to m_StackTrace stays.
    if (m_HasSelection && m_Selected < m_FirstMessage) {
        m_HasSelection = false;
    }
    // What is in view stays in view as the top goes.
    if (Engine::Ui::ScrollView* scroll = m_LogScrollRect.Get(); scroll != nullptr && droppedLines) {
        // With a row height of 26, three dropped lines move the offset back by 78.
        scroll->SetOffset(scroll->Offset() - static_cast<float>(droppedLines) * m_RowHeight);
    }
}

Console::Line Console::LineAt(std::size_t index) const {
    const LinePiece& piece = m_Lines[index];
    const auto message = static_cast<std::size_t>(piece.Message - m_FirstMessage);
    return {m_Messages.Text(message).substr(piece.Offset, piece.Length),
            m_Messages.MetaAt(message).Type, piece.Message};
}

void Console::ClearLines() {
    // Numbering goes on after a clear, so an old number cannot match a new message. The size must
    // be read before Clear.
    m_FirstMessage += m_Messages.Size();
    m_Lines.Clear();
    m_Messages.Clear();
    m_HasSelection = false;
    m_StackTrace.clear();
    m_StackTraceDirty = true;
    m_RowsDirty = true;
    if (Engine::Ui::ScrollView* scroll = m_LogScrollRect.Get();
        scroll != nullptr && scroll->Content() != nullptr) {
        scroll->Content()->SetSizeDelta({scroll->Content()->SizeDelta().x, 0.0f});
        scroll->SetOffset(0.0f);
    }
}

void Console::SelectLine(std::size_t index) {
    // Also refuses the value a hidden row carries, which is the largest size_t.
    if (index >= m_Lines.Size()) {
        return;
    }
    // The selection is a message number, not a line index, so it stays right as older lines are
    // dropped.
    m_Selected = m_Lines[index].Message;
    m_HasSelection = true;
    const auto message = static_cast<std::size_t>(m_Selected - m_FirstMessage);
    const std::string_view text = m_Messages.Text(message);
    const std::size_t conditionBytes = m_Messages.MetaAt(message).ConditionBytes;
    // The stored text is the condition directly followed by the stack trace, and ConditionBytes
    // marks the seam. The copy stays readable after the message itself is dropped.
    m_StackTrace.assign(text.substr(0, conditionBytes));
    m_StackTrace += "\r\n";
    m_StackTrace += text.substr(conditionBytes);
    m_StackTraceDirty = true;
    m_RowsDirty = true;
}

// Gives the indexes, not the text, of the selected message's lines; a long message has several. It
// scans all the lines kept.
std::vector<std::size_t> Console::SelectText() const {
    std::vector<std::size_t> lines;
    if (m_HasSelection) {
        for (std::size_t i = 0; i < m_Lines.Size(); ++i) {
            if (m_Lines[i].Message == m_Selected) {
                lines.push_back(i);
            }
        }
    }
    return lines;
}

void Console::EnsureRows(float viewHeight) {
    // A view of 300 with rows of 26 covers about 11.5 rows, rounded up to 12; the 13th fills the
    // gap when the list is scrolled by part of a row.
    const std::size_t wanted = static_cast<std::size_t>(std::ceil(viewHeight / m_RowHeight)) + 1;
    Engine::Ui::ScrollView* scroll = m_LogScrollRect.Get();
    Engine::UiRect* content = scroll != nullptr ? scroll->Content() : nullptr;
    if (m_Rows.size() >= wanted || content == nullptr || m_LogLine.empty()) {
        return;
    }
    auto lineTemplate = Engine::Assets::LoadTemplate(m_LogLine);
    if (lineTemplate == nullptr) {
        Log::Error("{0}: the console's line template {1} is missing.", Owner().Path(), m_LogLine);
        // With the name empty, the test above returns early from now on, so the error is logged
        // once and not at each placement.
        m_LogLine.clear();
        return;
    }
    const Engine::Ref<Console> self(this);
    while (m_Rows.size() < wanted) {
        Engine::SceneObject* object = lineTemplate->Instantiate(GetScene(), &content->Owner());
        if (object == nullptr) {
            m_LogLine.clear();
            return;
        }
        Row row;
        row.Object = object;
        Engine::SceneObject* label = object->Find("Text");
        row.Label = label != nullptr ? label->GetComponent<Engine::Ui::Text>() : nullptr;
        row.Background = object->GetComponent<Engine::Ui::Image>();
        if (auto* rect = object->GetComponent<Engine::UiRect>()) {
            // Anchored to the top edge and stretched across the width, so PlaceRows sets only the
            // vertical position.
            rect->SetAnchorMin({0.0f, 1.0f});
            rect->SetAnchorMax({1.0f, 1.0f});
            rect->SetPivot({0.5f, 1.0f});
            rect->SetSizeDelta({0.0f, m_RowHeight});
        }
        const std::size_t slot = m_Rows.size();
        if (auto* button = object->GetComponent<Engine::Ui::Button>()) {
            // The listener keeps the slot, since a row shows different lines as the list scrolls;
            // Shown tells which one at the time of the click.
            button->OnClick().AddListener([self, slot] {
                if (Console* console = self.Get();
                    console != nullptr && slot < console->m_Rows.size()) {
                    console->SelectLine(console->m_Rows[slot].Shown);
                }
            });
        }
        m_Rows.push_back(row);
    }
    // OnLateFrame clears the flag before it calls PlaceRows, so this leaves one more placement for
    // the next frame.
    m_RowsDirty = true;
}

void Console::PlaceRows() {
    Engine::Ui::ScrollView* scroll = m_LogScrollRect.Get();
    const auto* view = scroll != nullptr ? scroll->Owner().GetComponent<Engine::UiRect>() : nullptr;
    if (view == nullptr) {
        return;
    }
    EnsureRows(view->Rect().Size().y);
    const float offset = scroll->Offset();
    // An offset of 60 with rows of 26 gives 2. The clamp matters because converting a negative
    // float to size_t is undefined.
    const auto first = static_cast<std::size_t>(std::max(offset, 0.0f) / m_RowHeight);
    for (std::size_t i = 0; i < m_Rows.size(); ++i) {
        Row& row = m_Rows[i];
        Engine::SceneObject* object = row.Object.Get();
        if (object == nullptr) {
            continue;
        }
        const std::size_t index = first + i;
        const bool shown = index < m_Lines.Size();
        if (object->ActiveSelf() != shown) {
            object->SetActive(shown);
        }
        if (!shown) {
            row.Shown = static_cast<std::size_t>(-1);
            continue;
        }
        const Line line = LineAt(index);
        if (auto* rect = object->GetComponent<Engine::UiRect>()) {
            rect->SetAnchoredPosition({0.0f, -static_cast<float>(index) * m_RowHeight});
        }
        if (Engine::Ui::Text* label = row.Label.Get(); label != nullptr && row.Shown != index) {
            label->SetText(RowText(line.Text));
            label->SetColor(ColorOf(line.Type));
        }
        row.Shown = index;
        // All rows of the selected message light up, not only the clicked one.
        const bool highlighted = m_HasSelection && line.Message == m_Selected;
        if (Engine::Ui::Graphic* background = row.Background.Get()) {
            background->SetColor(highlighted ? kSelectedRowColor : kRowColor);
        }
    }
}

void Console::FillStackTrace() {
    Engine::Ui::ScrollView* scroll = m_StackTraceScrollRect.Get();
    Engine::UiRect* content = scroll != nullptr ? scroll->Content() : nullptr;
    if (content == nullptr) {
        return;
    }
    // An empty text must give no pieces here, while Pieces would return one empty piece.
    const std::vector<std::string_view> pieces = m_StackTrace.empty()
                                                     ? std::vector<std::string_view>{}
                                                     : Pieces(m_StackTrace, kMaxLineCharacters);
    // front() needs a line to be there: every message has at least one, and DropOldest clears the
    // selection when its message goes.
    const glm::vec4 color =
        m_HasSelection ? ColorOf(LineAt(SelectText().front()).Type) : ColorOf(Engine::LogType::Log);
    // Text objects are kept between calls, and more are made only when a longer text needs them.
    while (m_TracePieces.size() < pieces.size()) {
        Engine::SceneObject* object = GetScene().CreateObject(
            "Piece" + std::to_string(m_TracePieces.size()), &content->Owner());
        auto* rect = object->AddComponent<Engine::UiRect>();
        rect->SetAnchorMin({0.0f, 1.0f});
        rect->SetAnchorMax({1.0f, 1.0f});
        rect->SetPivot({0.5f, 1.0f});
        auto* text = object->AddComponent<Engine::Ui::Text>();
        text->SetFontSize(18);
        text->SetRichText(false);
        text->SetRaycastTarget(false);
        text->SetVerticalOverflow(Engine::Ui::Text::VerticalOverflow::Overflow);
        m_TracePieces.emplace_back(text);
    }
    float height = 0.0f;
    for (std::size_t i = 0; i < m_TracePieces.size(); ++i) {
        Engine::Ui::Text* text = m_TracePieces[i].Get();
        if (text == nullptr) {
            continue;
        }
        const bool used = i < pieces.size();
        text->Owner().SetActive(used);
        if (!used) {
            text->SetText("");
            continue;
        }
        text->SetText(pieces[i]);
        text->SetColor(color);
        auto* rect = text->Owner().GetComponent<Engine::UiRect>();
        rect->SetAnchoredPosition({0.0f, -height});
        // The width is set first, 16 less than the content's, and the measured height is filled in
        // afterwards.
        rect->SetSizeDelta({-16.0f, 0.0f});
        const float pieceHeight = text->PreferredHeight();
        rect->SetSizeDelta({-16.0f, pieceHeight});
        // Pieces of height 40 and 60 go to 0 and -40, and the content becomes 100 high.
        height += pieceHeight;
    }
    content->SetSizeDelta({content->SizeDelta().x, height});
    scroll->SetOffset(0.0f);
}

void Console::OnLateFrame() {
    if (!IsActive()) {
        return;
    }
    // While the console is hidden the early return leaves both dirty flags set, so the work is
    // done when it is next shown.
    if (m_StackTraceDirty) {
        m_StackTraceDirty = false;
        FillStackTrace();
    }
    Engine::Ui::ScrollView* scroll = m_LogScrollRect.Get();
    if (scroll == nullptr) {
        return;
    }
    // Rows move only when the list scrolled, resized or changed.
    const auto* view = scroll->Owner().GetComponent<Engine::UiRect>();
    const float viewHeight = view != nullptr ? view->Rect().Size().y : 0.0f;
    const auto first = static_cast<std::size_t>(std::max(scroll->Offset(), 0.0f) / m_RowHeight);
    // Scrolling within one row needs no new placement, because the rows are children of the
    // content and move with it.
    if (m_RowsDirty || first != m_PlacedFirst || viewHeight != m_PlacedHeight) {
        m_RowsDirty = false;
        m_PlacedFirst = first;
        m_PlacedHeight = viewHeight;
        PlaceRows();
    }
}

}  // namespace QuorvelFramework::Runtime
