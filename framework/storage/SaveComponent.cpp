/*
 * Moves saves between memory and disk in an encrypted JSON form and a compressed binary form, and
 * drives the auto-save timer. OnCreate has to run first, since it completes DirPath and fetches
 * Key. For JSON, WriteJsonText encrypts and replaces the record while keeping a backup;
 * ReadJsonText undoes that and sorts failures into missing, damaged or blocked, and
 * RecoverJsonText decides from those results which copy to use. WriteBinary and ReadBinary log
 * their failures instead of returning them.
 */
#include "framework/storage/SaveComponent.hpp"

#include <chrono>
#include <system_error>
#include <utility>

#include "engine/compression/Gzip.hpp"
#include "engine/crypto/Crypto.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Files.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/serialization/Writer.hpp"
#include "framework/storage/BinarySaveFile.hpp"
#include "framework/storage/Rijndael.hpp"
#include "framework/storage/SaveKey.hpp"

namespace QuorvelFramework::Runtime {

const Engine::FieldList<SaveComponent>& SaveComponent::Fields() {
    // Built once, on the first call. Key is not among the fields, as OnCreate obtains it from
    // SaveKey.
    static const auto fields =
        Engine::FieldList<SaveComponent>()
            .Field("DirPath", &SaveComponent::DirPath)
            .Field("SaveFileSignature", &SaveComponent::SaveFileSignature)
            .Field("SaveFileMainVersion", &SaveComponent::SaveFileMainVersion)
            .Field("SaveFileSubVersion", &SaveComponent::SaveFileSubVersion);
    return fields;
}

void SaveComponent::OnCreate() {
    QuorvelFrameworkComponent::OnCreate();
    // This warns but still uses the value: with "/Save" the name "slot" would end up as
    // "/Saveslot.json" under the data folder.
    if (!DirPath.starts_with('/') || !DirPath.ends_with('/')) {
        Log::Warning(
            "SaveComponent.DirPath '{0}' should begin and end with '/'; file names are "
            "appended to it directly",
            DirPath);
    }
    // Joined as strings because the path operator / would drop the data folder when the right side
    // starts with '/'. Running this twice would put the prefix in twice.
    DirPath = Engine::DataFolder::Current().string() + DirPath;
    SaveKey::Found key = SaveKey::Resolve();
    if (key.Ok()) {
        Key = std::move(key.Key);
    } else {
        // Creation goes on without a key; the reason is kept so that KeyProblem can report it
        // later.
        m_KeyError = key.Error;
        Log::Error("SaveComponent: {0}; encrypted saves will fail", key.Error);
    }
}

// Judges the current Key, so a good key assigned after creation clears the problem. The error from
// creation is given just while Key is still empty; a malformed key gets the message of the check.
std::string SaveComponent::KeyProblem() const {
    std::string problem = SaveKey::Check(Key);
    if (problem.empty()) {
        return {};
    }
    return !m_KeyError.empty() && Key.empty() ? m_KeyError : "the save key: " + problem;
}

std::filesystem::path SaveComponent::JsonPath(std::string_view fileName) const {
    return std::filesystem::path(DirPath + std::string(fileName) + ".json");
}

std::filesystem::path SaveComponent::BackupPath(std::string_view fileName) const {
    std::filesystem::path backup = JsonPath(fileName);
    // += appends without a separator, so "slot.json" becomes "slot.json.bak".
    backup += ".bak";
    return backup;
}

std::filesystem::path SaveComponent::BinaryPath(std::string_view fileName) const {
    return std::filesystem::path(DirPath + std::string(fileName));
}

std::string SaveComponent::DumpJson(const nlohmann::ordered_json& json) {
    // Texts typed by the player may hold broken UTF-8; a save must not fail on them.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Serves types that do not convert to ordered_json. Plain json sorts the keys of an object by name
// instead of keeping insertion order.
std::string SaveComponent::DumpJson(const nlohmann::json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> SaveComponent::WriteJsonText(std::string_view fileName,
                                                        std::string_view json) {
    const Engine::Files::KeptFileNames& names = KeptNames(fileName);
    const std::filesystem::path& file = names.file;
    // Key check and encryption come before any change on disk, so a failure in either leaves the
    // folder and the old record as they were.
    if (std::string problem = SaveKey::Check(Key); !problem.empty()) {
        return file.string() + ": cannot encrypt: " + problem;
    }
    try {
        Rijndael::RijndaelEncrypt(json, Key, m_CipherBytes, m_CipherText);
    } catch (const Engine::Crypto::CryptoError& error) {
        return file.string() + ": cannot encrypt: " + error.what();
    }
    std::error_code error;
    std::filesystem::create_directories(names.folder, error);
    if (error) {
        return "cannot create the save folder " + DirPath + ": " + error.message();
    }
    // This write's temporary file has a fixed name that the next write replaces, so only an
    // earlier run can have left temporary files of the per-process kind.
    if (!std::exchange(m_KeptNamesSwept, true)) {
        Engine::Files::RemoveLeftoversOnce({file, names.backup});
    }
    // Failing to keep a backup is just a warning; the returned value tells whether the record
    // itself was written.
    std::string backupError;
    auto written = Engine::Files::WriteAtomicallyKeeping(names, m_CipherText, backupError);
    if (!backupError.empty()) {
        Log::Warning("Cannot keep a backup of {0}: {1}", file.string(), backupError);
    }
    return written;
}

// Holds the names of one file, so alternating between two names rebuilds them on each call. The
// returned reference points into this component and changes with the next rebuild.
const Engine::Files::KeptFileNames& SaveComponent::KeptNames(std::string_view fileName) {
    // DirPath is a field anyone may change, so the names are made again when it has.
    if (!m_KeptNames || m_KeptNamesDir != DirPath || m_KeptNamesFile != fileName) {
        m_KeptNames.emplace(JsonPath(fileName), BackupPath(fileName));
        m_KeptNamesDir = DirPath;
        m_KeptNamesFile = fileName;
        // A new file has its own leftovers, so the next write has to sweep again.
        m_KeptNamesSwept = false;
    }
    return *m_KeptNames;
}

LoadResult<std::string> SaveComponent::ReadJsonText(const std::filesystem::path& file) const {
    using namespace Engine::Crypto;
    std::error_code exists;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and goes on to the read instead of passing for a missing record.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, exists))) {
        return LoadResult<std::string>::Missing();
    }
    std::string error;
    auto text = Engine::Files::ReadAll(file, &error);
    if (!text) {
        return LoadResult<std::string>::Damaged(error);
    }
    // Tested before the content is decoded, so a key problem is reported as blocked and not blamed
    // on the file.
    if (std::string problem = KeyProblem(); !problem.empty()) {
        return LoadResult<std::string>::Blocked(file.string() + ": cannot decrypt: " + problem);
    }
    Bytes cipher;
    try {
        cipher = Base64Decode(*text);
    } catch (const CryptoError& cryptoError) {
        return LoadResult<std::string>::Damaged(file.string() + ": " + cryptoError.what());
    }
    // PKCS#7 adds at least one byte, so even an empty text encrypts to 16 bytes; 0 or 20 bytes
    // cannot be a full ciphertext. Deciding this here yields damaged, whereas a failure in the
    // decryption below yields blocked.
    if (cipher.empty() || cipher.size() % 16 != 0) {
        return LoadResult<std::string>::Damaged(file.string() +
                                                ": not a whole number of cipher blocks");
    }
    // Whole blocks whose padding does not check out: what a wrong key gives, but also damage
    // in the last block; the caller tells them apart by whether the key opens another copy.
    try {
        return LoadResult<std::string>::Loaded(ToText(AesEcbDecrypt(cipher, AsBytes(Key))));
    } catch (const CryptoError& cryptoError) {
        return LoadResult<std::string>::Blocked(
            file.string() + ": does not open under the save key: " + cryptoError.what());
    }
}

// The file is moved, not deleted, and the log names its new place. A false return means it is
// still at its old path, where a later write would replace it.
bool SaveComponent::KeepDamaged(const std::filesystem::path& file, const std::string& error) const {
    if (auto aside = Engine::Files::SetAside(file)) {
        Log::Error("The saved record cannot be used ({0}); kept it as {1}", error, aside->string());
        return true;
    }
    Log::Error("The saved record cannot be used ({0}); it could not be moved aside either", error);
    return false;
}

LoadResult<std::string> SaveComponent::RecoverJsonText(std::string_view fileName,
                                                       const TextCheck& check) {
    using Text = LoadResult<std::string>;
    const std::filesystem::path record = JsonPath(fileName);
    const std::filesystem::path backup = BackupPath(fileName);
    if (std::string problem = KeyProblem(); !problem.empty()) {
        return Text::Blocked(problem + "; nothing in " + DirPath + " was read or changed");
    }
    // Loaded from here on means that the text both decrypted and passed the caller's check; text
    // that decrypts but fails the check turns into damaged.
    auto read = [&](const std::filesystem::path& file) {
        Text text = ReadJsonText(file);
        if (text.IsLoaded()) {
            if (std::string problem = check(file, text.Value()); !problem.empty()) {
                return Text::Damaged(std::move(problem));
            }
        }
        return text;
    };
    Text stored = read(record);
    if (stored.IsLoaded()) {
        return stored;
    }
    Text kept = read(backup);
    // With no loadable copy, one blocked copy is enough to stop: a damaged record beside a blocked
    // backup also returns here, before any file is moved, because the key may be what is wrong.
    if (!kept.IsLoaded() && (stored.IsBlocked() || kept.IsBlocked())) {
        return Text::Blocked("the save key opens no copy of the record (" +
                             (stored.IsBlocked() ? stored : kept).Error() + "); " +
                             record.string() +
                             " and its backup were left as they are: start again with the key "
                             "they were saved under");
    }
    // Has to come before the write-back below, which puts a new file at the record's path.
    if (stored.IsDamaged() && !KeepDamaged(record, stored.Error())) {
        return Text::Blocked(record.string() +
                             " cannot be moved aside, so nothing was written in its place");
    }
    if (kept.IsLoaded()) {
        std::string error;
        // Copies the backup's encrypted bytes as they are, with no second encryption.
        // WriteAtomically is used and not the keeping variant, so the backup is not replaced in
        // turn. A failed read is put in the same form as a failed write.
        auto bytes = Engine::Files::ReadAll(backup, &error);
        std::optional<std::string> written =
            bytes ? Engine::Files::WriteAtomically(record, *bytes) : std::optional(error);
        // Either way the backup's text is returned; a failed write-back costs the copy on disk,
        // not the loaded record.
        if (written) {
            Log::Error("Restored the record {0} from its backup {1}, but cannot write it back: {2}",
                       record.string(), backup.string(), *written);
        } else {
            Log::Warning("Restored the record {0} from its backup {1} and wrote it back",
                         record.string(), backup.string());
        }
        return kept;
    }
    // By now neither copy is loaded or blocked, so each is missing or damaged. If both are
    // missing, as on a first start, nothing is logged.
    if (kept.IsDamaged()) {
        KeepDamaged(backup, kept.Error());
    }
    if (stored.IsDamaged() || kept.IsDamaged()) {
        Log::Error("No readable copy of the record {0} is left; starting a new one",
                   record.string());
    }
    return Text::Missing();
}

// Each early return comes before the disk is touched, so a save that cannot be serialized,
// compressed or sized leaves the previous file in place.
void SaveComponent::WriteBinary(std::string_view fileName, const Engine::Nrbf::Graph& graph) {
    const std::filesystem::path file = BinaryPath(fileName);
    auto serialized = Engine::Nrbf::Write(graph);
    if (!serialized.Ok()) {
        Log::Error("BinarySave {0}: cannot serialize: {1}", file.string(), serialized.Error());
        return;
    }
    // Loading decompresses into memory under a bound; a save beyond it could never be read.
    if (serialized.Get().size() > Engine::Gzip::DefaultMaxOutput) {
        Log::Error("BinarySave {0}: {1}", file.string(),
                   Engine::Gzip::OutputLimitError(Engine::Gzip::DefaultMaxOutput));
        return;
    }
    auto compressed = Engine::Gzip::Compress(serialized.Get());
    if (!compressed.Ok()) {
        Log::Error("BinarySave {0}: cannot compress: {1}", file.string(), compressed.Error());
        return;
    }
    // This bound also lets the size fit the 32-bit cast in the log line below.
    if (compressed.Get().size() > static_cast<std::size_t>(INT32_MAX)) {
        Log::Error("BinarySave {0}: the compressed object is too large for the format",
                   file.string());
        return;
    }
    Log::Debug("存档长度:{0}", static_cast<std::int32_t>(compressed.Get().size()));
    Engine::Files::RemoveLeftovers(file);
    std::vector<std::uint8_t> bytes = BinarySaveFile::Write(SaveFileSignature, SaveFileMainVersion,
                                                            SaveFileSubVersion, compressed.Get());
    if (auto error = Engine::Files::WriteAtomically(
            file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        Log::Error("BinarySave {0}: {1}", file.string(), *error);
    }
}

std::optional<std::pair<Engine::Nrbf::Graph, std::int32_t>> SaveComponent::ReadBinary(
    std::string_view fileName) const {
    const std::filesystem::path file = BinaryPath(fileName);
    std::error_code exists;
    if (!std::filesystem::exists(file, exists)) {
        return std::nullopt;
    }
    std::string error;
    auto text = Engine::Files::ReadAll(file, &error);
    if (!text) {
        Log::Error("BinaryLoad {0}", error);
        return std::nullopt;
    }
    // A view into text, which must stay alive and unchanged while data is in use.
    std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(text->data()),
                                       text->size());
    if (auto signature = BinarySaveFile::ReadSignature(data);
        signature && *signature != SaveFileSignature) {
        Log::Error("存档签名不正确");
    }
    auto header = BinarySaveFile::ReadHeader(data, error);
    if (!header) {
        Log::Error("BinaryLoad {0}: {1}", file.string(), error);
        return std::nullopt;
    }
    // With SaveFileMainVersion 2, a file of main version 1 is refused while 2 or 3 goes on. The
    // sub version is not judged here but returned, for BinaryLoad to compare.
    if (header->MainVersion < SaveFileMainVersion) {
        Log::Error("本地存档太老，需要重新构建");
        return std::nullopt;
    }
    auto payload = BinarySaveFile::Payload(data, *header, error);
    if (!payload) {
        Log::Error("BinaryLoad {0}: {1}", file.string(), error);
        return std::nullopt;
    }
    auto graph = BinarySaveFile::ReadGraph(*payload);
    if (!graph.Ok()) {
        Log::Error("BinaryLoad {0}: {1}", file.string(), graph.Error());
        return std::nullopt;
    }
    return std::make_pair(graph.Take(), header->SubVersion);
}

void SaveComponent::EnableAutoSave(std::function<void()> saveAction, float autoSaveInterval) {
    // Written as a negated >= so that NaN is refused too, which a plain < 10 would let through. A
    // refused call leaves an earlier action and interval in force; an accepted one replaces them
    // without resetting the elapsed time.
    if (!saveAction || !(autoSaveInterval >= 10.0f)) {
        return;
    }
    Log::Debug("开启自动保存");
    m_SaveAction = std::move(saveAction);
    m_AutoSaveInterval = autoSaveInterval;
    m_AutoSaveEnable = true;
}

void SaveComponent::OnFrame() {
    if (!m_AutoSaveEnable) {
        return;
    }
    // Unscaled time keeps the timer independent of the scene's time scale.
    TimeSinceLastAutoSave += GetScene().GetTime().UnscaledDeltaTime();
    // Strictly greater: with an interval of 10 and frames of 0.5 seconds, nothing happens at 10.0
    // and the save runs at 10.5.
    if (TimeSinceLastAutoSave > m_AutoSaveInterval) {
        Log::Debug("开始自动保存");
        const auto started = std::chrono::steady_clock::now();
        // Runs inside the frame, which waits until the action returns.
        m_SaveAction();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        Log::Debug("自动保存结束，耗时{0:F1}秒", took.count());
        // Set to zero instead of reduced by the interval, so a long stall leads to one save and
        // not to several in a row.
        TimeSinceLastAutoSave = 0.0f;
    }
}

}  // namespace QuorvelFramework::Runtime
