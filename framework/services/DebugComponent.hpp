#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/Log.hpp"
#include "engine/scene/Object.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/parts/DebuggerPart.hpp"
#include "framework/services/FpsCounter.hpp"

namespace Engine {
class Preferences;
}

namespace QuorvelFramework::Runtime {

// Collects every message of the engine's log (the last 10000, each as "date type message
// stack\r\n"), counts errors, and hands the log and the save file to the maker through the
// feedback server. The log and its error count are kept in "Save/Log.txt" of the data folder
// and under the preference "ErrorCount".
//   {"type": "DebugComponent"}
class DebugComponent : public QuorvelFrameworkComponent, public DebuggerPart {
  public:
    static constexpr std::size_t kMaxEntries = 10000;
    // A longer message is cut here (with a note) so that 10000 entries stay bounded in memory.
    static constexpr std::size_t kMaxEntryBytes = 64 * 1024;
    static constexpr std::string_view kErrorCountKey = "ErrorCount";

    ~DebugComponent() override;

    void SetBuild(bool buildForTest, std::string_view versionCode) override;
    void UseServer(ServerComponent* server) override;
    void UploadLog(std::string_view playerId, std::string_view inputStr) override;
    void ClearSentLog() override;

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
    const std::string& Version() const { return m_VersionCode; }
    float CurrentFps() const { return m_FpsCounter.CurrentFps(); }

    // Where the files live: the data folder's "Save" unless a test points elsewhere; reads the
    // error count and the log from there again.
    void UseFolders(std::filesystem::path saveFolder, Engine::Preferences& store);
    std::filesystem::path SaveFolder() const;

  protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

  private:
    struct Entry {
        std::string Text;
        bool IsError = false;
    };
    void Collect(std::string_view message, std::string_view stackTrace, Engine::LogType type);
    Engine::Preferences& Store() const;

    mutable std::mutex m_Mutex;  // the engine's log may be written from any thread
    std::deque<Entry> m_Log;
    int32_t m_ErrorCount = 0;
    // Entries ever dropped from the front, so that an upload knows which of its entries remain.
    std::uint64_t m_Dropped = 0;
    std::uint64_t m_SentEnd = 0;  // one past the last entry the pending upload carries

    FpsCounter m_FpsCounter{0.5f};
    int m_ListenerId = -1;
    bool m_BuildForTest = false;
    std::string m_VersionCode = "0.0.0";
    Engine::Ref<ServerComponent> m_Server;
    std::filesystem::path m_SaveFolder;
    Engine::Preferences* m_Store = nullptr;
};

}  // namespace QuorvelFramework::Runtime
