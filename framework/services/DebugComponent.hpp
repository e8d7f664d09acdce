#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/Log.hpp"
#include "engine/core/TextRing.hpp"
#include "engine/scene/Object.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/parts/DebuggerPart.hpp"
#include "framework/services/Console.hpp"
#include "framework/services/FpsCounter.hpp"

namespace Engine {
class Preferences;
}

namespace QuorvelFramework::Runtime {

// Collects every message of the engine's log (the last 10000, each as "date type message
// stack\r\n"), counts errors, and hands the log and the save file to the maker through the
// feedback server. The log and its error count are kept in "Save/Log.txt" of the data folder
// and under the preference "ErrorCount".
//
// In a test build, or when the program was started with the debug overlay asked for, the
// overlay (the child "Canvas" with the labels "Fps" and "Version" and the image "Watermark")
// shows, ExecutionStatus turns red at the first error, the Console receives every message and
// F1 (or a game controller's back button) opens and closes it. Otherwise both stay hidden and
// only the collection runs. The console's feedback button uploads the typed text.
//   {"type": "DebugComponent", "ExecutionStatus": {"ref": "Debug/Canvas/Status"},
//    "Console": {"ref": "Debug/Console"}}
class DebugComponent : public QuorvelFrameworkComponent, public DebuggerPart {
  public:
    static constexpr std::size_t kMaxEntries = 10000;
    // A longer message is cut here (with a note) so that 10000 entries stay bounded in memory.
    static constexpr std::size_t kMaxEntryBytes = 64 * 1024;
    static constexpr std::string_view kErrorCountKey = "ErrorCount";
    // What waits for the console between two frames is bounded here too.
    static constexpr std::size_t kMaxPendingBytes = 8u * 1024u * 1024u;

    static const Engine::FieldList<DebugComponent>& Fields();

    // The program's --debug-overlay: overlay and console in any build (read by SetBuild).
    static void SetLaunchOverlay(bool show) { s_LaunchOverlay = show; }

    ~DebugComponent() override;

    void SetBuild(bool buildForTest, std::string_view versionCode) override;
    void UseServer(ServerComponent* server) override;
    void SetPlayerIdSource(std::function<std::string()> source) override;
    void UploadLog(std::string_view playerId, std::string_view inputStr) override;
    void ClearSentLog() override;

    // Mails the collected log with the save files (the packed "Lives" and "BackUp" folders,
    // "Log.txt" and "SerializableSaveData", those that exist) under the subject
    // "Quorvel/Log " + title; nothing when nothing was collected. Off, with one log line, in a
    // release build or without mail settings (see MailSettings).
    void SendLog(std::string_view title);
    // Why SendLog is off in this run, or empty when it is on.
    const std::string& MailOffReason() const { return m_MailOff; }

    void ClearLog();
    // Writes the collected entries to "Save/Log.txt" and the error count to the preferences.
    void SaveLog();
    // Replaces the collected entries by the lines of "Save/Log.txt" when it exists.
    void LoadLog();
    bool HasLog() const;

    // The collected entries, oldest first (a copy: the log may grow from any thread).
    std::deque<std::string> Entries() const;
    int32_t ErrorCount() const;
    bool BuildForTest() const { return m_BuildForTest; }
    // Whether the overlay and the console are on in this run.
    bool ShowsDebug() const { return m_ShowDebug.load(); }
    Console* GetConsole() const { return m_Console.Get(); }
    // The sprite of the overlay image "Canvas/Watermark" (empty without one).
    Engine::Ui::Sprite GetWaterMark() const;
    const std::string& Version() const { return m_VersionCode; }
    float CurrentFps() const { return m_FpsCounter.CurrentFps(); }

    // Where the files live: the data folder's "Save" unless a test points elsewhere; reads the
    // error count and the log from there again.
    void UseFolders(std::filesystem::path saveFolder, Engine::Preferences& store);
    std::filesystem::path SaveFolder() const;

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

  private:
    // The kind of a message waiting for the console; its text is the condition, then the
    // stack trace.
    struct ConsoleMessage {
        std::size_t ConditionBytes = 0;
        Engine::LogType Type = Engine::LogType::Log;
    };
    using ConsoleRing = Engine::TextRing<ConsoleMessage>;
    void Collect(std::string_view message, std::string_view stackTrace, Engine::LogType type);
    Engine::Preferences& Store() const;
    Engine::SceneObject* Overlay() const;
    // Hands what was logged since the last frame to the console (main thread).
    void FeedConsole();
    void ShowFps();

    static inline bool s_LaunchOverlay = false;

    mutable std::mutex m_Mutex;  // the engine's log may be written from any thread
    // The entries, each marked whether it is an error; kept in storage of their own, so that
    // a line logged in play allocates nothing.
    Engine::TextRing<bool> m_Log{kMaxEntries, 1u << 20};
    int32_t m_ErrorCount = 0;
    // Entries ever dropped from the front, so that an upload knows which of its entries remain.
    std::uint64_t m_Dropped = 0;
    std::uint64_t m_SentEnd = 0;  // one past the last entry the pending upload carries
    // Messages for the console, collected from any thread until the main thread takes them;
    // kept from the start until the build decides whether the console shows.
    ConsoleRing m_ConsolePending{kMaxEntries, 1u << 16};
    ConsoleRing m_ConsoleTaken{kMaxEntries, 1u << 16};  // the main thread's, swapped in
    std::atomic<bool> m_ConsoleDecided{false};
    std::atomic<bool> m_SawError{false};

    FpsCounter m_FpsCounter{0.5f};
    int m_ListenerId = -1;
    bool m_BuildForTest = false;
    std::atomic<bool> m_ShowDebug{false};
    bool m_MarkedError = false;
    float m_ShownFps = -1.0f;
    Engine::Ref<Engine::Ui::Image> m_ExecutionStatus;
    Engine::Ref<Console> m_Console;
    std::function<std::string()> m_PlayerIdSource;
    std::string m_MailOff = "the build is not known yet";
    std::string m_VersionCode = "0.0.0";
    Engine::Ref<ServerComponent> m_Server;
    std::filesystem::path m_SaveFolder;
    Engine::Preferences* m_Store = nullptr;
};

}  // namespace QuorvelFramework::Runtime
