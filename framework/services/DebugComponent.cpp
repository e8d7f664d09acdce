/*
 * Keeps the game's log in a bounded ring, shows it in the debug overlay and console, and hands it
 * on by mail or to the feedback server. Messages enter through Collect, which runs inside the
 * logging call and only copies text into two rings under m_Mutex; OnFrame later moves the pending
 * ring into the console. SaveLog and LoadLog carry the entries through Log.txt, while the error
 * count goes through the preferences. Since logging takes m_Mutex, code here must not log while
 * holding it. UploadLog marks where the sent entries end, and ClearSentLog removes entries up to
 * that mark.
 */
#include "framework/services/DebugComponent.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include <sys/utsname.h>
#include <utility>
#include <vector>

#include "engine/core/FloatText.hpp"
#include "engine/input/Input.hpp"
#include "engine/net/HttpForm.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/core/Game.hpp"
#include "framework/core/Log.hpp"
#include "framework/network/ServerComponent.hpp"
#include "framework/services/Console.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "framework/services/ToastComponent.hpp"
#include "framework/services/UtilityMail.hpp"
#include "framework/storage/GZipUtil.hpp"

namespace QuorvelFramework::Runtime {

namespace {

constexpr std::string_view kCutNote = " [cut]";
constexpr std::size_t kFeedbackCharacters = 20;
// Characters no platform allows in a path or a file name; the feedback field may become one.
constexpr std::string_view kUnsafeCharacters = "\"<>|:*?\\/";

// The same three levels are matched by name in IsErrorLine, so a change here needs one there too.
bool IsErrorType(Engine::LogType type) {
    return type == Engine::LogType::Error || type == Engine::LogType::Assert ||
           type == Engine::LogType::Exception;
}

// A date or time text, held on the stack.
struct Stamp {
    // The longest stamp, "2026/12/25 00:18:35", takes 19 bytes and a terminator. Had the text not
    // fitted, strftime would return 0 and the view would be empty.
    char Text[32];
    std::size_t Length = 0;
    // The view points into this object, so the Stamp must outlive it; Collect keeps its stamps as
    // locals for that reason.
    std::string_view View() const { return {Text, Length}; }
};

// localtime_r fills a caller-owned struct, where localtime would share one static result between
// threads; Collect gets here before it takes the lock.
std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// "2026/12/25 00:18:35": the local date and time.
Stamp LocalDateTime() {
    const std::tm local = LocalNow();
    Stamp stamp;
    stamp.Length = std::strftime(stamp.Text, sizeof stamp.Text, "%Y/%m/%d %H:%M:%S", &local);
    return stamp;
}

// "00:18:35": the local time in its long form, as the console's lines start.
Stamp LocalTime() {
    const std::tm local = LocalNow();
    Stamp stamp;
    stamp.Length = std::strftime(stamp.Text, sizeof stamp.Text, "%H:%M:%S", &local);
    return stamp;
}

// The overlay marker before any error, and from the first error on.
constexpr glm::vec4 kStatusClean{0.0f, 0.8f, 0.2f, 128.0f / 255.0f};
constexpr glm::vec4 kStatusError{1.0f, 0.0f, 0.0f, 128.0f / 255.0f};

// Does nothing when the overlay, the child at the path or its Text component is absent, so callers
// need no checks of their own.
void SetLabel(Engine::SceneObject* overlay, std::string_view path, std::string_view text) {
    Engine::SceneObject* object = overlay != nullptr ? overlay->Find(path) : nullptr;
    if (auto* label = object != nullptr ? object->GetComponent<Engine::Ui::Text>() : nullptr) {
        label->SetText(text);
    }
}

// What the mail's body names as the device: the system and the machine ("Linux x86_64").
std::string DeviceModel() {
    utsname name{};
    if (uname(&name) != 0) {
        return "unknown device";
    }
    return std::string(name.sysname) + " " + name.machine;
}

// A toast in the interface language, when the scene has toasts.
void ShowToast(std::string_view source) {
    auto* toasts = Game::GetComponent<ToastComponent>();
    if (toasts == nullptr) {
        return;
    }
    // Without a localization component the source text itself is shown.
    auto* localization = Game::GetComponent<LocalizationComponent>();
    toasts->MakeText(localization != nullptr ? localization->GetScriptString(source)
                                             : std::string(source));
}

// The length of a prefix of at most `limit` bytes that does not end inside a UTF-8 sequence.
std::size_t Utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    std::size_t end = limit;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back until the first byte
    // left out starts one. For "日志" (two characters of 3 bytes) and a limit of 4, byte 4 is a
    // continuation and byte 3 a start, so the result is 3.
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
        // Takes the continuation bytes along with their lead byte, so a character is never split:
        // with a count of 1, "日志" gives its first 3 bytes.
        while (index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) {
            ++index;
        }
    }
    return text.substr(0, index);
}

// Also drops control characters and DEL. The cast to unsigned matters: where char is signed, the
// bytes of non-ASCII text are negative and would be dropped as control characters. "a/b?" becomes
// "ab", and "日志" stays whole.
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
    // The first 64 bytes are enough: the date, the time and the spaces take 20, so even
    // "Exception" ends at byte 29. It also spares copying a long entry.
    std::istringstream words{std::string(line.substr(0, 64))};
    std::string date, time, type;
    words >> date >> time >> type;
    return type == "Error" || type == "Assert" || type == "Exception";
}

// Logs on failure, so it must be called without m_Mutex held.
bool WriteFile(const std::filesystem::path& file, std::string_view contents) {
    std::error_code error;
    // The error is not looked at here: if the folder is missing, opening the file fails and the
    // check below reports it.
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing flushes the buffer, so a failure that shows only then, such as a full disk, is still
    // seen by the check that follows.
    out.close();
    if (!out) {
        Log::Error("Could not write {0}.", file.string());
        return false;
    }
    return true;
}

}  // namespace

const Engine::FieldList<DebugComponent>& DebugComponent::Fields() {
    static const auto fields = Engine::FieldList<DebugComponent>()
                                   .Field("ExecutionStatus", &DebugComponent::m_ExecutionStatus)
                                   .Field("Console", &DebugComponent::m_Console);
    return fields;
}

// Covers an object that goes away without OnDestroy. The listener captures this, so it must not
// stay registered longer than the component lives.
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
    // LoadLog takes the lock itself, so it runs after the scope above has released it.
    LoadLog();
}

void DebugComponent::OnStart() {
    Console* console = m_Console.Get();
    if (console == nullptr) {
        return;
    }
    // The listeners are held by the console's events and may be called after this component is
    // gone, so they capture a Ref and test it instead of capturing this.
    const Engine::Ref<DebugComponent> self(this);
    console->OnSendFeedback().AddListener([self](const std::string& text) {
        DebugComponent* debug = self.Get();
        if (debug == nullptr) {
            return;
        }
        const std::string playerId = debug->m_PlayerIdSource ? debug->m_PlayerIdSource() : "";
        if (playerId.empty()) {
            Log::Error("No player id yet to send the feedback with; nothing was sent.");
            return;
        }
        debug->UploadLog(playerId, text);
    });
    console->OnSendMail().AddListener([self] {
        if (DebugComponent* debug = self.Get()) {
            // Unlike the feedback upload, the mail goes out without a player id too; the id only
            // completes its title.
            debug->SendLog(debug->m_PlayerIdSource ? debug->m_PlayerIdSource() : "");
        }
    });
}

void DebugComponent::OnDestroy() {
    if (m_ListenerId >= 0) {
        Engine::Log::RemoveListener(m_ListenerId);
        // Tells the destructor that the listener is already removed.
        m_ListenerId = -1;
    }
}

void DebugComponent::OnFrame() {
    const Engine::Time& time = GetScene().GetTime();
    // Counted even while the overlay is hidden; the rest of the frame's work is skipped then.
    m_FpsCounter.Update(time.DeltaTime(), time.UnscaledDeltaTime());
    if (!m_ShowDebug) {
        return;
    }
    ShowFps();
    // Collect only sets a flag, as it may run on another thread; the image is touched here.
    // m_MarkedError makes this happen once, and the marker then stays red.
    if (m_SawError.load() && !m_MarkedError) {
        m_MarkedError = true;
        if (Engine::Ui::Image* status = m_ExecutionStatus.Get()) {
            status->SetColor(kStatusError);
        }
    }
    FeedConsole();
    if (Console* console = m_Console.Get();
        console != nullptr && Engine::Input::GetKeyDown(Engine::Key::F1)) {
        console->SetActive(!console->IsActive());
    }
}

void DebugComponent::ShowFps() {
    const float fps = m_FpsCounter.CurrentFps();
    // An equal value means the label already reads this, so no text is made for it.
    if (fps == m_ShownFps) {
        return;
    }
    m_ShownFps = fps;
    SetLabel(Overlay(), "Fps", Engine::FloatText::Fixed(static_cast<double>(fps), 1));
}

void DebugComponent::FeedConsole() {
    Console* console = m_Console.Get();
    {
        // A quiet frame takes the lock and nothing else.
        const std::lock_guard lock(m_Mutex);
        if (m_ConsolePending.Empty()) {
            return;
        }
        // Swapping hands the filled ring over without copying and keeps the lock short.
        // m_ConsoleTaken is empty at this point because the last call cleared it, so Collect goes
        // on with an empty ring.
        std::swap(m_ConsoleTaken, m_ConsolePending);
    }
    // Runs outside the lock, so a message logged while the console works lands in the pending ring
    // for a later frame instead of locking m_Mutex twice.
    if (console != nullptr && console->IsAwake) {
        for (std::size_t i = 0; i < m_ConsoleTaken.Size(); ++i) {
            const std::string_view text = m_ConsoleTaken.Text(i);
            const ConsoleMessage& message = m_ConsoleTaken.MetaAt(i);
            // The joined text is split where Collect noted the end of the condition; the remainder
            // is the stack trace.
            console->Log(text.substr(0, message.ConditionBytes),
                         text.substr(message.ConditionBytes), message.Type);
        }
    }
    // Done even when no console took the messages: they are discarded, and the next swap needs
    // this ring empty.
    m_ConsoleTaken.Clear();
}

Engine::SceneObject* DebugComponent::Overlay() const {
    return Owner().Find("Canvas");
}

Engine::Ui::Sprite DebugComponent::GetWaterMark() const {
    Engine::SceneObject* mark = Owner().Find("Canvas/Watermark");
    auto* image = mark != nullptr ? mark->GetComponent<Engine::Ui::Image>() : nullptr;
    return image != nullptr ? image->GetSprite() : Engine::Ui::Sprite{};
}

// Decides whether the overlay, the console and the mail are available. Until it has run, Collect
// queues each message for the console, so that the early ones can still be shown.
void DebugComponent::SetBuild(bool buildForTest, std::string_view versionCode) {
    m_BuildForTest = buildForTest;
    m_VersionCode = std::string(versionCode);
    m_ShowDebug = buildForTest || s_LaunchOverlay;
    if (Engine::SceneObject* overlay = Overlay()) {
        overlay->SetActive(m_ShowDebug);
        SetLabel(overlay, "Version", m_VersionCode);
    }
    // An error already marked keeps its colour when the build is set again.
    if (Engine::Ui::Image* status = m_ExecutionStatus.Get(); status != nullptr && !m_MarkedError) {
        status->SetColor(kStatusClean);
    }
    if (Console* console = m_Console.Get(); console != nullptr && !m_ShowDebug) {
        console->SetActive(false);
    }
    // Mail settings are read only by a test build; a release build carries none.
    if (buildForTest) {
        std::string reason;
        std::optional<MailSettings> settings = MailSettings::Resolve(reason);
        // An empty m_MailOff means mail may be used; otherwise it holds the reason that SendLog
        // reports.
        m_MailOff = settings ? std::string() : reason;
        Utility::Mail::Configure(std::move(settings));
    } else {
        m_MailOff = "a release build carries no mail settings";
        Utility::Mail::Configure(std::nullopt);
    }
    // Set after m_ShowDebug, since Collect relies on m_ShowDebug once this is true.
    m_ConsoleDecided = true;
    // Without the overlay OnFrame never reaches FeedConsole, so what was queued before the
    // decision would stay in memory.
    if (!m_ShowDebug) {
        const std::lock_guard lock(m_Mutex);
        m_ConsolePending.Clear();
    }
}

void DebugComponent::SendLog(std::string_view title) {
    if (!m_MailOff.empty() || !Utility::Mail::Configured()) {
        Log::Info("SendLog is off: {0}; feedback goes through the feedback server only.",
                  m_MailOff.empty() ? std::string("mail is not set up") : m_MailOff);
        return;
    }
    {
        // Only the emptiness test is locked; SaveLog takes the lock itself, and std::mutex cannot
        // be locked twice by one thread.
        const std::lock_guard lock(m_Mutex);
        if (m_Log.Empty()) {
            return;
        }
    }
    // The mail carries the log as it is now, not as the last clear left it.
    SaveLog();
    const std::filesystem::path folder = SaveFolder();
    for (const char* name : {"Lives", "BackUp"}) {
        if (!std::filesystem::is_directory(folder / name)) {
            continue;
        }
        // A folder that fails to compress costs only a warning; the mail still goes out.
        try {
            GZipUtil::Compress(folder / name, folder / (std::string(name) + ".zip"));
        } catch (const std::exception& error) {
            Log::Warning("The folder {0} is not attached: {1}", name, std::string(error.what()));
        }
    }
    std::vector<std::filesystem::path> files;
    for (const char* name : {"Lives.zip", "BackUp.zip", "Log.txt", "SerializableSaveData"}) {
        if (std::filesystem::is_regular_file(folder / name)) {
            files.push_back(folder / name);
        }
    }
    Utility::Mail::SendEmail("Quorvel/Log " + std::string(title), std::move(files), DeviceModel(),
                             [] { ShowToast("已发送"); });
}

void DebugComponent::SetPlayerIdSource(std::function<std::string()> source) {
    m_PlayerIdSource = std::move(source);
}

void DebugComponent::UseServer(ServerComponent* server) {
    m_Server = server;
}

// Switches the folder and the store together, then reads both anew, so that the error count and
// the entries come from the same place. The store is kept by pointer and must outlive its use
// here.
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
    // Nothing here may log: the listener runs inside the log. Nothing here allocates once the
    // rings have room: the texts are joined straight into them.
    const Stamp dateTime = LocalDateTime();
    // Each text is cut to kMaxEntryBytes on its own, at a character boundary; only a cut message
    // gets the note.
    const std::size_t kept = Utf8Prefix(message, kMaxEntryBytes);
    const std::string_view shown = message.substr(0, kept);
    const std::string_view stack = stackTrace.substr(0, Utf8Prefix(stackTrace, kMaxEntryBytes));
    const bool isError = IsErrorType(type);
    // Before SetBuild has decided, messages are queued in any case.
    const bool toConsole = !m_ConsoleDecided.load() || m_ShowDebug;
    const Stamp time = LocalTime();
    const std::lock_guard lock(m_Mutex);
    // The push below makes a full ring give up its oldest entry, so that entry is counted as gone.
    // m_Dropped plus an index in m_Log thus numbers an entry for good, which UploadLog and
    // ClearSentLog rely on.
    if (m_Log.Size() == m_Log.MaxCount()) {
        ++m_Dropped;
    }
    m_Log.Push({dateTime.View(), " ", Engine::LogTypeName(type), " ", shown,
                kept < message.size() ? kCutNote : std::string_view(), " ", stack, "\r\n"},
               isError);
    if (isError) {
        ++m_ErrorCount;
        m_SawError = true;
    }
    if (toConsole) {
        // The 2 stands for the brackets: "[00:18:35]" takes 10 bytes, so a 5-byte message gives
        // 15, and FeedConsole finds the stack trace from byte 15 on.
        const std::size_t conditionBytes = 2 + time.View().size() + shown.size();
        m_ConsolePending.Push({"[", time.View(), "]", shown, stack}, {conditionBytes, type});
        // Bounded until the main thread takes them (a scene that never starts takes none).
        while (m_ConsolePending.Size() > 1 && m_ConsolePending.Bytes() > kMaxPendingBytes) {
            m_ConsolePending.PopFront();
        }
    }
}

void DebugComponent::ClearLog() {
    {
        const std::lock_guard lock(m_Mutex);
        // Cleared entries count as gone too, so a mark set by an earlier UploadLog cannot reach
        // entries logged after the clear.
        m_Dropped += m_Log.Size();
        m_Log.Clear();
        m_ErrorCount = 0;
    }
    SaveLog();
}

void DebugComponent::ClearSentLog() {
    {
        const std::lock_guard lock(m_Mutex);
        // Entries that left the ring since the upload are not removed a second time. With
        // m_Dropped 5 and 10 entries, the mark is 15; if 3 more drop out meanwhile, m_Dropped is 8
        // and only 15 - 8 = 7 are removed. A mark at or below m_Dropped removes none.
        const std::uint64_t sent = m_SentEnd > m_Dropped ? m_SentEnd - m_Dropped : 0;
        const auto removed = static_cast<std::size_t>(std::min<std::uint64_t>(sent, m_Log.Size()));
        for (std::size_t i = 0; i < removed; ++i) {
            m_Log.PopFront();
        }
        m_Dropped += removed;
        m_ErrorCount = 0;
        // The flag stored with each entry says whether it is an error, so the count is rebuilt
        // from the entries that remain.
        for (std::size_t i = 0; i < m_Log.Size(); ++i) {
            m_ErrorCount += m_Log.MetaAt(i) ? 1 : 0;
        }
    }
    SaveLog();
}

void DebugComponent::SaveLog() {
    std::string contents;
    int32_t errorCount = 0;
    {
        // The entries and their error count are copied under one lock so that they match. The
        // writing happens after it is released, because WriteFile may log.
        const std::lock_guard lock(m_Mutex);
        for (std::size_t i = 0; i < m_Log.Size(); ++i) {
            contents += m_Log.Text(i);
            contents += '\n';
        }
        errorCount = m_ErrorCount;
    }
    WriteFile(SaveFolder() / "Log.txt", contents);
    Store().SetInt(kErrorCountKey, errorCount);
    Store().Save();
}

void DebugComponent::LoadLog() {
    // With no file to read, the entries in memory stay as they are.
    std::ifstream in(SaveFolder() / "Log.txt", std::ios::binary);
    if (!in) {
        return;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // A collected entry ends in "\r\n" and SaveLog adds "\n", so each is followed by an empty
        // line in the file, which is skipped here. The entry read back keeps its "\r", and saving
        // it again gives "\r\n" with no empty line.
        if (line.empty()) {
            continue;
        }
        if (line.size() > kMaxEntryBytes) {
            line.resize(Utf8Prefix(line, kMaxEntryBytes));
        }
        lines.push_back(std::move(line));
    }
    // Keeps the newest lines: with 3 more than kMaxEntries, reading starts at index 3.
    const std::size_t first = lines.size() > kMaxEntries ? lines.size() - kMaxEntries : 0;
    const std::lock_guard lock(m_Mutex);
    // The replaced entries count as gone, which keeps the numbering behind m_SentEnd growing.
    m_Dropped += m_Log.Size();
    m_Log.Clear();
    for (std::size_t i = first; i < lines.size(); ++i) {
        m_Log.Push({lines[i]}, IsErrorLine(lines[i]));
    }
}

bool DebugComponent::HasLog() const {
    const std::lock_guard lock(m_Mutex);
    return m_ErrorCount > 0 && !m_Log.Empty();
}

std::deque<std::string> DebugComponent::Entries() const {
    const std::lock_guard lock(m_Mutex);
    // Copies the texts, so the result stays valid when the ring changes after the lock is
    // released.
    std::deque<std::string> texts;
    for (std::size_t i = 0; i < m_Log.Size(); ++i) {
        texts.emplace_back(m_Log.Text(i));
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
        // The number just past the newest entry. It is taken before SaveLog, so an entry logged
        // between the two counts as unsent and is kept.
        m_SentEnd = m_Dropped + m_Log.Size();
    }
    SaveLog();
    const std::filesystem::path folder = SaveFolder();
    // Message.txt holds the player's text unchanged, while the form's Feedback field gets only its
    // first 20 characters after cleaning.
    WriteFile(folder / "Message.txt", inputStr);

    const std::string cleaned = WithoutUnsafeCharacters(inputStr);
    Engine::HttpForm form;
    form.AddField("Player", std::string(playerId));
    form.AddField("VersionCode", m_VersionCode);
    form.AddField("Feedback", std::string(FirstCharacters(cleaned, kFeedbackCharacters)));
    for (const char* name : {"Log.txt", "Message.txt", "SerializableSaveData"}) {
        std::string error;
        // A file that cannot be added is only warned about, and the form is sent with the others.
        if (!form.AddFile(folder / name, error)) {
            Log::Warning(error);
        }
    }
    StartTask(server->UploadLog(std::move(form)));
}

}  // namespace QuorvelFramework::Runtime
