#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/platform/Files.hpp"
#include "engine/serialization/Graph.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/storage/BinaryRecord.hpp"
#include "framework/storage/BinarySaveFile.hpp"
#include "framework/storage/LoadResult.hpp"

namespace QuorvelFramework::Runtime {

// Stores whole objects as files in the save folder and reads them back, in two forms:
// - encrypted JSON (JsonSave / JsonLoad): the object's compact JSON, AES-encrypted under Key
//   and written as one line of Base64 to DirPath + name + ".json" (see Rijndael);
// - binary (BinarySave / BinaryLoad): the header of BinarySaveFile, then the object in the
//   binary serialization format, gzip-compressed; an older sub version is handed to the
//   caller's upgrade step.
//
// Every file is written to a temporary name, flushed and renamed over the old one, so a crash
// mid-write leaves the old file or the new one, never half of one. The JSON form also keeps
// the file it replaces as "<name>.json.bak", which JsonLoadRecovering falls back to and
// writes back.
//
// The component also runs an optional auto-save timer on real time. Main thread only; no file
// stays open between calls.
class SaveComponent : public QuorvelFrameworkComponent {
  public:
    static const Engine::FieldList<SaveComponent>& Fields();

    // The save folder. Configured relative to the player's data folder, beginning and ending
    // with "/" ("/Save/"); on creation it becomes the data folder's path followed directly by
    // that text. File names are appended to it directly.
    std::string DirPath = "/Save/";
    // The cipher key of the JSON form (see SaveKey): on creation taken from SKARDEN_SAVE_KEY or
    // the key file in the content folder. Never logged.
    std::string Key;
    std::int32_t SaveFileSignature = BinarySaveHeader::DefaultSignature;
    std::int32_t SaveFileMainVersion = BinarySaveHeader::DefaultMainVersion;
    std::int32_t SaveFileSubVersion = BinarySaveHeader::DefaultSubVersion;
    // Real seconds since the last auto-save.
    float TimeSinceLastAutoSave = 0.0f;

    // ---- Encrypted JSON form ----

    // The file of a name: DirPath + fileName + ".json"; and the copy of the record it replaced.
    std::filesystem::path JsonPath(std::string_view fileName) const;
    std::filesystem::path BackupPath(std::string_view fileName) const;

    // Write the object (its serializable fields, in declaration order where the type writes
    // them so) encrypted to its file, creating the save folder when missing. Returns what went
    // wrong, naming the file, or nothing on success.
    // A type that writes its own JSON (`void WriteJson(std::string&) const`) is written into
    // text this component keeps, so that saving it again takes no heap.
    template <class T>
    [[nodiscard]] std::optional<std::string> JsonSave(std::string_view fileName,
                                                      const T& saveObject) {
        if constexpr (requires { saveObject.WriteJson(m_JsonText); }) {
            saveObject.WriteJson(m_JsonText);
            return WriteJsonText(fileName, m_JsonText);
        } else {
            std::string json;
            try {
                if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>) {
                    json = DumpJson(nlohmann::ordered_json(saveObject));
                } else {
                    json = DumpJson(nlohmann::json(saveObject));
                }
            } catch (const std::exception& error) {
                return JsonPath(fileName).string() +
                       ": cannot write the object as JSON: " + error.what();
            }
            return WriteJsonText(fileName, json);
        }
    }

    // Read an object back: missing when there is no file; damaged (naming the file and the
    // fault) when it does not decrypt under Key or is not the type's JSON.
    template <class T>
    LoadResult<T> JsonLoad(std::string_view fileName) const {
        return JsonLoadFile<T>(JsonPath(fileName));
    }

    // JsonLoad for start-up, which makes sure a readable copy is never lost:
    // - the record loads: it is the result;
    // - the record is damaged or missing and its backup loads: a damaged record is moved aside
    //   (kept, never overwritten), the backup's content is written back as the record at once
    //   (the backup stays), the log says so, and the backup's object is the result;
    // - no copy loads: damaged copies are moved aside with an error line naming them and the
    //   result is missing, so the caller starts a new record that can overwrite nothing kept;
    // - blocked, touching nothing: the save key is missing or malformed, the key opens neither
    //   copy (a wrong key, not damage), or a damaged record cannot be moved aside. The caller
    //   must then neither use nor write the record; the error says what to fix.
    template <class T>
    LoadResult<T> JsonLoadRecovering(std::string_view fileName) {
        LoadResult<std::string> text = RecoverJsonText(
            fileName, [](const std::filesystem::path& file, const std::string& json) {
                return ParseJson<T>(file, json).Error();
            });
        if (text.IsLoaded()) {
            return ParseJson<T>(JsonPath(fileName), text.Value());
        }
        return text.IsBlocked() ? LoadResult<T>::Blocked(text.Error()) : LoadResult<T>::Missing();
    }

    // What is wrong with the save key (naming where it came from), or empty when it serves.
    std::string KeyProblem() const;

    // ---- Binary form ----

    // Write the object as a binary save file at DirPath + fileName. Failures are logged, not
    // returned, as callers of this form expect.
    template <BinarySerializable T>
    void BinarySave(std::string_view fileName, const T& saveObject) {
        try {
            WriteBinary(fileName, T::Binary().ToGraph(saveObject));
        } catch (const std::exception& error) {
            Log::Error("BinarySave {0}: {1}", BinaryPath(fileName).string(), error.what());
        }
    }

    // Read a binary save file: none when it is missing, too old (main version below
    // SaveFileMainVersion), damaged, or not a T. A file of a lower sub version is loaded and
    // then handed with its sub version to the upgrade step, when one is given; the file itself
    // is never rewritten here.
    template <BinarySerializable T>
    std::optional<T> BinaryLoad(std::string_view fileName,
                                const std::function<void(T&, std::int32_t)>& saveUpdateLogic = {}) {
        try {
            auto stored = ReadBinary(fileName);
            if (!stored) {
                return std::nullopt;
            }
            std::string error;
            std::optional<T> loaded = T::Binary().FromGraph(stored->first, error);
            if (!loaded) {
                Log::Error("BinaryLoad {0}: {1}", BinaryPath(fileName).string(), error);
                return std::nullopt;
            }
            if (stored->second < SaveFileSubVersion) {
                Log::Warning("本地存档需要更新");
                if (saveUpdateLogic) {
                    saveUpdateLogic(*loaded, stored->second);
                }
            }
            return loaded;
        } catch (const std::exception& error) {
            Log::Error("BinaryLoad {0}: {1}", BinaryPath(fileName).string(), error.what());
            return std::nullopt;
        }
    }

    std::filesystem::path BinaryPath(std::string_view fileName) const;

    // ---- Auto-save ----

    // Call the action every autoSaveInterval real seconds from now on. Ignored when there is
    // no action or the interval is below 10 seconds; there is no way to switch it off.
    void EnableAutoSave(std::function<void()> saveAction, float autoSaveInterval);
    bool AutoSaveEnabled() const { return m_AutoSaveEnable; }

  protected:
    void OnCreate() override;
    void OnFrame() override;

  private:
    static std::string DumpJson(const nlohmann::ordered_json& json);
    static std::string DumpJson(const nlohmann::json& json);
    std::optional<std::string> WriteJsonText(std::string_view fileName, std::string_view json);
    // The names of the file of a name, kept for the next write of the same file.
    const Engine::Files::KeptFileNames& KeptNames(std::string_view fileName);
    // The decrypted text of a record file; blocked when the key does not open it.
    LoadResult<std::string> ReadJsonText(const std::filesystem::path& file) const;
    // Move a damaged copy aside with an error line; false when it could not be moved.
    bool KeepDamaged(const std::filesystem::path& file, const std::string& error) const;
    // What a decrypted copy holds wrong for its reader (empty when it is a valid record).
    using TextCheck =
        std::function<std::string(const std::filesystem::path& file, const std::string& json)>;
    // The recovery of JsonLoadRecovering, on decrypted texts: the text of the usable copy.
    LoadResult<std::string> RecoverJsonText(std::string_view fileName, const TextCheck& check);

    template <class T>
    static LoadResult<T> ParseJson(const std::filesystem::path& file, const std::string& json) {
        try {
            return LoadResult<T>::Loaded(nlohmann::json::parse(json).get<T>());
        } catch (const std::exception& error) {
            return LoadResult<T>::Damaged(file.string() + ": not a valid record: " + error.what());
        }
    }

    template <class T>
    LoadResult<T> JsonLoadFile(const std::filesystem::path& file) const {
        LoadResult<std::string> text = ReadJsonText(file);
        if (text.IsLoaded()) {
            return ParseJson<T>(file, text.Value());
        }
        if (text.IsBlocked()) {
            return LoadResult<T>::Blocked(text.Error());
        }
        return text.IsMissing() ? LoadResult<T>::Missing() : LoadResult<T>::Damaged(text.Error());
    }

    void WriteBinary(std::string_view fileName, const Engine::Nrbf::Graph& graph);
    // The object graph of a binary save file and the file's sub version; none after logging.
    std::optional<std::pair<Engine::Nrbf::Graph, std::int32_t>> ReadBinary(
        std::string_view fileName) const;

    // Why the key could not be found at creation (naming its source); empty when it was.
    std::string m_KeyError;
    std::function<void()> m_SaveAction;
    bool m_AutoSaveEnable = false;
    float m_AutoSaveInterval = 0.0f;
    // What a save of the encrypted JSON form works in, kept for the next save: the JSON text,
    // the cipher's bytes and their Base64 text, and the names of the file last written (with
    // the folder and the name they were made for).
    std::string m_JsonText;
    std::vector<std::uint8_t> m_CipherBytes;
    std::string m_CipherText;
    std::optional<Engine::Files::KeptFileNames> m_KeptNames;
    std::string m_KeptNamesDir;
    std::string m_KeptNamesFile;
    // Whether what earlier runs left beside that file has been looked for.
    bool m_KeptNamesSwept = false;
};

}  // namespace QuorvelFramework::Runtime
