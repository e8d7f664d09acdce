#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Ring.hpp"
#include "engine/core/TextRing.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/ScrollView.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiEvent.hpp"

namespace QuorvelFramework::Runtime {

// The in-game log viewer: a tab "日志" showing the log list (each message in lines of at most
// 10000 characters, coloured by level: amber warnings, black logs, red errors) above the
// stack-trace pane of the selected message, and a tab "设置" with the settings pane. The
// settings pane's child "ClearLogGameObject" clears the list (the debug component keeps its
// entries); its children "Feedback" (a text field), "SendFeedback" and "SendMail" (buttons)
// raise the events below.
//
// The list is virtual: it holds the lines as text and keeps only as many row objects (made
// from the line template, a Button with a child "Text") as fit the view, moving them to the
// rows in sight as it scrolls, so a full log costs what an empty one does. The messages are
// kept in storage the console owns and reuses, so a message shown in play allocates nothing.
//   {"type": "Console", "Navigation": "UIPrefab/TabToggle",
//    "NavigationScrollRect": {"ref": "Console/Panel/Navigation"},
//    "Views": {"ref": "Console/Panel/Views"}, "LogPane": {"ref": "Console/Panel/Views/Log"},
//    "LogScrollRect": {"ref": ".../Log/List"}, "StackTraceScrollRect": {"ref": ".../Trace"},
//    "SettingScrollRect": {"ref": "Console/Panel/Views/Setting"},
//    "LogLine": "UIPrefab/ConsoleLine", "RowHeight": 26}
class Console : public Engine::Component {
  public:
    // A message is shown in lines of at most this many characters.
    static constexpr std::size_t kMaxLineCharacters = 10000;
    // The list forgets its oldest messages past this many, or past this many bytes.
    static constexpr std::size_t kMaxMessages = 10000;
    static constexpr std::size_t kMaxBytes = 32u * 1024u * 1024u;
    // A row shows at most this much of its line; the stack-trace pane shows it all.
    static constexpr std::size_t kRowBytes = 400;

    struct Line {
        std::string_view Text;  // valid until the next message comes
        Engine::LogType Type = Engine::LogType::Log;
        std::uint64_t Message = 0;  // which message it belongs to (counted from the first)
    };

    static const Engine::FieldList<Console>& Fields();
    // The colour a level's lines are drawn in.
    static glm::vec4 ColorOf(Engine::LogType type);

    void Log(std::string_view condition, std::string_view stackTrace, Engine::LogType type);
    // Shows or hides the viewer's canvas.
    void SetActive(bool isActive);
    bool IsActive() const;

    // Destroys the list's lines and the selection (the clear button).
    void ClearLines();
    // Selects the message of a line (a click on it): its text and stack trace fill the
    // stack-trace pane, and its lines are highlighted.
    void SelectLine(std::size_t index);

    std::size_t LineCount() const { return m_Lines.Size(); }
    Line LineAt(std::size_t index) const;
    // The stack-trace pane's text: the selected message, "\r\n" and its stack trace.
    const std::string& StackTraceText() const { return m_StackTrace; }
    // The lines of the selected message (empty when none is).
    std::vector<std::size_t> SelectText() const;
    // Rows the list has made (a few more than fit the view, whatever the log holds).
    std::size_t RowObjectCount() const { return m_Rows.size(); }
    Engine::Ui::ScrollView* LogScroll() const { return m_LogScrollRect.Get(); }

    // The settings pane's buttons: the player's feedback text, and mailing the log.
    Engine::Ui::UiEvent<const std::string&>& OnSendFeedback() { return m_OnSendFeedback; }
    Engine::Ui::UiEvent<>& OnSendMail() { return m_OnSendMail; }

    bool IsAwake = false;

  protected:
    void OnCreate() override;
    void OnLateFrame() override;

  private:
    // A message's text in the ring is its condition, then its stack trace.
    struct Message {
        std::size_t ConditionBytes = 0;
        Engine::LogType Type = Engine::LogType::Log;
        std::size_t LineCount = 0;
    };
    // A line: a piece of its message's condition.
    struct LinePiece {
        std::uint64_t Message = 0;
        std::size_t Offset = 0;
        std::size_t Length = 0;
    };
    struct Row {
        Engine::Ref<Engine::SceneObject> Object;
        Engine::Ref<Engine::Ui::Text> Label;
        Engine::Ref<Engine::Ui::Graphic> Background;
        std::size_t Shown = static_cast<std::size_t>(-1);
        bool Highlighted = false;
    };
    void BuildTabs();
    void HookSettings();
    void DropOldest();
    void PlaceRows();
    void EnsureRows(float viewHeight);
    void FillStackTrace();
    std::uint64_t FirstLineMessage() const;

    std::string m_Navigation;
    Engine::Ref<Engine::SceneObject> m_NavigationScrollRect;
    Engine::Ref<Engine::SceneObject> m_Views;
    Engine::Ref<Engine::SceneObject> m_LogPane;
    Engine::Ref<Engine::Ui::ScrollView> m_LogScrollRect;
    Engine::Ref<Engine::Ui::ScrollView> m_StackTraceScrollRect;
    Engine::Ref<Engine::SceneObject> m_SettingScrollRect;
    std::string m_LogLine;
    float m_RowHeight = 26.0f;

    // One more than kept, so that adding never drops a message before its lines go.
    Engine::TextRing<Message> m_Messages{kMaxMessages + 1, 1u << 20};
    // As many lines as the caps allow (each line but a message's first holds a full piece).
    Engine::Ring<LinePiece> m_Lines{kMaxMessages + kMaxBytes / kMaxLineCharacters + 1};
    std::uint64_t m_FirstMessage = 0;  // the number of the oldest message kept
    std::vector<Row> m_Rows;
    bool m_RowsDirty = true;
    std::size_t m_PlacedFirst = 0;
    float m_PlacedHeight = -1.0f;
    bool m_HasSelection = false;
    std::uint64_t m_Selected = 0;
    std::string m_StackTrace;
    bool m_StackTraceDirty = false;
    std::vector<Engine::Ref<Engine::Ui::Text>> m_TracePieces;
    Engine::Ui::UiEvent<const std::string&> m_OnSendFeedback;
    Engine::Ui::UiEvent<> m_OnSendMail;
};

}  // namespace QuorvelFramework::Runtime
