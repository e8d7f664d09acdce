#include "framework/services/DebugComponent.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/net/HttpForm.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/core/Log.hpp"
#include "framework/network/ServerComponent.hpp"

namespace QuorvelFramework::Runtime {

namespace {

constexpr std::string_view kCutNote = " [cut]";
constexpr std::size_t kFeedbackCharacters = 20;
// Characters no platform allows in a path or a file name; the feedback field may become one.
constexpr std::string_view kUnsafeCharacters = "\"<>|:*?\\/";

bool IsErrorType(Engine::LogType type) {
    return type == Engine::LogType::Error || type == Engine::LogType::Assert ||
           type == Engine::LogType::Exception;
}

// "2026/12/25 00:18:35": the local date and time.
std::string LocalDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return std::string(text, length);
}

// The length of a prefix of at most `limit` bytes that does not end inside a UTF-8 sequence.
std::size_t Utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end;
}

// The first `count` characters (UTF-8 code points; a stray byte counts as one).
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
    std::size_t index = 0;
    for (std::size_t seen = 0; index < text.size() && seen < count; ++seen) {
        ++index;
        while (index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) {
            ++index;
        }
    }
    return text.substr(0, index);
}

std::string WithoutUnsafeCharacters(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F &&
            kUnsafeCharacters.find(c) == std::string_view::npos) {
            cleaned.push_back(c);
        }
    }
    return cleaned;
}

// An entry read back from the file is an error when its type (after date and time) says so.
bool IsErrorLine(std::string_view line) {
    std::istringstream words{std::string(line.substr(0, 64))};
    std::string date, time, type;
    words >> date >> time >> type;
    return type == "Error" || type == "Assert" || type == "Exception";
}

bool WriteFile(const std::filesystem::path& file, std::string_view contents) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.close();
    if (!out) {
        Log::Error("Could not write {0}.", file.string());
        return false;
    }
    return true;
}

}  // namespace

DebugComponent::~DebugComponent() {
    if (m_ListenerId >= 0) {
        Engine::Log::RemoveListener(m_ListenerId);
    }
}

void DebugComponent::OnCreate() {
    QuorvelFrameworkComponent::OnCreate();
    m_ListenerId = Engine::Log::AddListener(
        [this](std::string_view message, std::string_view stackTrace, Engine::LogType type) {
            Collect(message, stackTrace, type);
        });
    // Opening the store may log, and logging takes the lock.
    const int32_t errorCount = Store().GetInt(kErrorCountKey, 0);
    {
        const std::lock_guard lock(m_Mutex);
        m_ErrorCount = errorCount;
    }
    LoadLog();
}

void DebugComponent::OnDestroy() {
    if (m_ListenerId >= 0) {
        Engine::Log::RemoveListener(m_ListenerId);
        m_ListenerId = -1;
    }
}

void DebugComponent::OnFrame() {
    const Engine::Time& time = GetScene().GetTime();
    m_FpsCounter.Update(time.DeltaTime(), time.UnscaledDeltaTime());
}

void DebugComponent::SetBuild(bool buildForTest, std::string_view versionCode) {
    m_BuildForTest = buildForTest;
    m_VersionCode = std::string(versionCode);
}

void DebugComponent::UseServer(ServerComponent* server) {
    m_Server = server;
}

void DebugComponent::UseFolders(std::filesystem::path saveFolder, Engine::Preferences& store) {
    m_SaveFolder = std::move(saveFolder);
    m_Store = &store;
    const int32_t errorCount = store.GetInt(kErrorCountKey, 0);
    {
        const std::lock_guard lock(m_Mutex);
        m_ErrorCount = errorCount;
    }
    LoadLog();
}

std::filesystem::path DebugComponent::SaveFolder() const {
    return m_SaveFolder.empty() ? Engine::DataFolder::Current() / "Save" : m_SaveFolder;
}

Engine::Preferences& DebugComponent::Store() const {
    return m_Store != nullptr ? *m_Store : Engine::Preferences::Default();
}

void DebugComponent::Collect(std::string_view message, std::string_view stackTrace,
                             Engine::LogType type) {
    // Nothing here may log: the listener runs inside the log.
    std::string text = LocalDateTime();
    text += ' ';
    text += Engine::LogTypeName(type);
    text += ' ';
    const std::size_t kept = Utf8Prefix(message, kMaxEntryBytes);
    text.append(message.substr(0, kept));
    if (kept < message.size()) {
        text += kCutNote;
    }
    text += ' ';
    text.append(stackTrace.substr(0, Utf8Prefix(stackTrace, kMaxEntryBytes)));
    text += "\r\n";
    const bool isError = IsErrorType(type);
    const std::lock_guard lock(m_Mutex);
    m_Log.push_back({std::move(text), isError});
    if (isError) {
        ++m_ErrorCount;
    }
    while (m_Log.size() > kMaxEntries) {
        m_Log.pop_front();
        ++m_Dropped;
    }
}

void DebugComponent::ClearLog() {
    {
        const std::lock_guard lock(m_Mutex);
        m_Dropped += m_Log.size();
        m_Log.clear();
        m_ErrorCount = 0;
    }
    SaveLog();
}

void DebugComponent::ClearSentLog() {
    {
        const std::lock_guard lock(m_Mutex);
        const std::uint64_t sent = m_SentEnd > m_Dropped ? m_SentEnd - m_Dropped : 0;
        const auto removed =
            static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(sent, m_Log.size()));
        m_Log.erase(m_Log.begin(), m_Log.begin() + removed);
        m_Dropped += static_cast<std::uint64_t>(removed);
        m_ErrorCount = static_cast<int32_t>(std::count_if(
            m_Log.begin(), m_Log.end(), [](const Entry& entry) { return entry.IsError; }));
    }
    SaveLog();
}

void DebugComponent::SaveLog() {
    std::string contents;
    int32_t errorCount = 0;
    {
        const std::lock_guard lock(m_Mutex);
        for (const Entry& entry : m_Log) {
            contents += entry.Text;
            contents += '\n';
        }
        errorCount = m_ErrorCount;
    }
    WriteFile(SaveFolder() / "Log.txt", contents);
    Store().SetInt(kErrorCountKey, errorCount);
    Store().Save();
}

void DebugComponent::LoadLog() {
    std::ifstream in(SaveFolder() / "Log.txt", std::ios::binary);
    if (!in) {
        return;
    }
    std::deque<Entry> loaded;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        if (line.size() > kMaxEntryBytes) {
            line.resize(Utf8Prefix(line, kMaxEntryBytes));
        }
        const bool isError = IsErrorLine(line);
        loaded.push_back({std::move(line), isError});
        if (loaded.size() > kMaxEntries) {
            loaded.pop_front();
        }
    }
    const std::lock_guard lock(m_Mutex);
    m_Dropped += m_Log.size();
    m_Log = std::move(loaded);
}

bool DebugComponent::HasLog() const {
    const std::lock_guard lock(m_Mutex);
    return m_ErrorCount > 0 && !m_Log.empty();
}

std::deque<std::string> DebugComponent::Entries() const {
    const std::lock_guard lock(m_Mutex);
    std::deque<std::string> texts;
    for (const Entry& entry : m_Log) {
        texts.push_back(entry.Text);
    }
    return texts;
}

int32_t DebugComponent::ErrorCount() const {
    const std::lock_guard lock(m_Mutex);
    return m_ErrorCount;
}

void DebugComponent::UploadLog(std::string_view playerId, std::string_view inputStr) {
    ServerComponent* server = m_Server.Get();
    if (server == nullptr) {
        Log::Error("No server client to upload the feedback to; the log stays.");
        return;
    }
    // The file carries exactly the entries collected up to now; only those are cleared when the
    // upload succeeds, so what is logged meanwhile survives.
    {
        const std::lock_guard lock(m_Mutex);
        m_SentEnd = m_Dropped + m_Log.size();
    }
    SaveLog();
    const std::filesystem::path folder = SaveFolder();
    WriteFile(folder / "Message.txt", inputStr);

    const std::string cleaned = WithoutUnsafeCharacters(inputStr);
    Engine::HttpForm form;
    form.AddField("Player", std::string(playerId));
    form.AddField("VersionCode", m_VersionCode);
    form.AddField("Feedback", std::string(FirstCharacters(cleaned, kFeedbackCharacters)));
    for (const char* name : {"Log.txt", "Message.txt", "SerializableSaveData"}) {
        std::string error;
        if (!form.AddFile(folder / name, error)) {
            Log::Warning(error);
        }
    }
    StartTask(server->UploadLog(std::move(form)));
}

}  // namespace QuorvelFramework::Runtime
