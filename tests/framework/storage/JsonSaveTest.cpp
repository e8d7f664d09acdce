/*
 * Tests saving and loading a record through the save component, and where its key comes from. A
 * save turns the record into JSON, encrypts it with AES, stores it as one line of Base64 and keeps
 * the previous file as a backup. A plain load reports a file as loaded, missing or damaged; the
 * recovering load may also move damaged files aside, write the backup back, or stop as blocked
 * when the key cannot open a copy. The key tests change the process environment and the data
 * folder, so their steps depend on order.
 */
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/crypto/Crypto.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/storage/Rijndael.hpp"
#include "framework/storage/SaveKey.hpp"
#include "tests/framework/storage/StorageFixture.hpp"
#include "tests/support/LogCapture.hpp"

namespace Testing {
namespace {

using QuorvelFramework::Runtime::Rijndael;
using QuorvelFramework::Runtime::SaveComponent;
using QuorvelFramework::Runtime::SaveKey;

using JsonSaveTest = StorageTest;

// Only the level differs between samples, so it tells which save a loaded record came from. The
// score is beyond the 32-bit range and the name ends in a three-byte UTF-8 character, so narrowing
// or wrong text handling breaks the comparison.
Progress Sample(std::int32_t level) {
    Progress progress;
    progress.Level = level;
    progress.Score = 9'000'000'000;
    progress.Name = "Player_\xE4\xB8\xAD";
    progress.Ids = {0, 15};
    return progress;
}

TEST_F(JsonSaveTest, SavingTwiceLeavesTheSecondRecordAndKeepsTheFirstAsBackup) {
    // JsonSave returns an error text on failure, so an empty optional means success.
    ASSERT_EQ(Save().JsonSave("Record", Sample(1)), std::nullopt);
    ASSERT_EQ(Save().JsonSave("Record", Sample(2)), std::nullopt);

    auto loaded = Save().JsonLoad<Progress>("Record");
    ASSERT_TRUE(loaded.IsLoaded()) << loaded.Error();
    EXPECT_EQ(loaded.Value(), Sample(2));

    const std::string stored = Slurp(Save().JsonPath("Record"));
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos) << "one line of Base64";
    // Decrypting by hand checks the file itself, not just that saving and loading agree with each
    // other. The backup holds the earlier record in the same encrypted form.
    EXPECT_EQ(nlohmann::json::parse(Rijndael::RijndaelDecrypt(stored, TestKey)),
              nlohmann::json(Sample(2)));
    EXPECT_EQ(nlohmann::json::parse(
                  Rijndael::RijndaelDecrypt(Slurp(Save().BackupPath("Record")), TestKey)),
              nlohmann::json(Sample(1)));
    EXPECT_EQ(Save().JsonPath("Record"),
              std::filesystem::path(Temp().Path().string() + "/Save/Record.json"));
}

TEST_F(JsonSaveTest, AMissingFileLoadsAsMissingAndTheFirstSaveCreatesTheFolder) {
    EXPECT_TRUE(Save().JsonLoad<Progress>("Record").IsMissing());
    // With neither a record nor a backup, recovery has nothing to restore and reports missing too.
    // Neither kind of load may create the folder as a side effect.
    EXPECT_TRUE(Save().JsonLoadRecovering<Progress>("Record").IsMissing());
    EXPECT_FALSE(std::filesystem::exists(Temp() / "Save"));

    ASSERT_EQ(Save().JsonSave("Record", Sample(1)), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_regular_file(Temp() / "Save" / "Record.json"));
}

TEST_F(JsonSaveTest, ADamagedFileIsReportedNamingIt) {
    ASSERT_EQ(Save().JsonSave("Record", Sample(1)), std::nullopt);
    const std::string good = Slurp(Save().JsonPath("Record"));
    std::string flipped = good;
    // Swaps the middle character for a different one that is still a Base64 letter, so the text
    // decodes and the damage must be caught by a later stage.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    // The cases fail at different stages: decoding the Base64, decrypting, parsing the JSON, and
    // filling the record, where a text stands in the place of the level number. Each must end as
    // damaged, with the file's path in the error.
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"bit-flipped", flipped},
        {"not Base64", "not base64 at all"},
        {"empty", ""},
        {"wrong key",
         Rijndael::RijndaelEncrypt(nlohmann::json(Sample(1)).dump(), "fedcba9876543210")},
        {"not the record's JSON", Rijndael::RijndaelEncrypt("{\"Level\":\"high\"}", TestKey)},
        {"not JSON", Rijndael::RijndaelEncrypt("Level=3", TestKey)},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.what);
        Put(Save().JsonPath("Record"), damaged.content);
        auto loaded = Save().JsonLoad<Progress>("Record");
        ASSERT_TRUE(loaded.IsDamaged());
        EXPECT_NE(loaded.Error().find(Save().JsonPath("Record").string()), std::string::npos)
            << loaded.Error();
    }
}

TEST_F(JsonSaveTest, RecoveringKeepsTheDamagedFileAsideAndWritesTheBackupBack) {
    LogCapture log;
    ASSERT_EQ(Save().JsonSave("Record", Sample(1)), std::nullopt);
    ASSERT_EQ(Save().JsonSave("Record", Sample(2)), std::nullopt);
    const std::string damaged = "garbage";
    Put(Save().JsonPath("Record"), damaged);
    const std::string backup = Slurp(Save().BackupPath("Record"));

    auto recovered = Save().JsonLoadRecovering<Progress>("Record");
    ASSERT_TRUE(recovered.IsLoaded()) << recovered.Error();
    EXPECT_EQ(recovered.Value(), Sample(1));
    // The backup is copied back, not moved: afterwards both files hold the same bytes, so a
    // readable copy remains if the record is damaged again.
    EXPECT_EQ(Slurp(Save().JsonPath("Record")), backup);
    EXPECT_EQ(Slurp(Save().BackupPath("Record")), backup);
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Temp() / "Save")) {
        // The damaged file gets a new name with this prefix and keeps its content. The rest of the
        // name is left open by the test.
        if (entry.path().filename().string().starts_with("Record.json.damaged-")) {
            ++kept;
            EXPECT_EQ(Slurp(entry.path()), damaged);
        }
    }
    EXPECT_EQ(kept, 1);
    EXPECT_TRUE(log.Contains(Save().JsonPath("Record").string()));
    EXPECT_FALSE(log.Errors().empty());
}

TEST_F(JsonSaveTest, RecoveringWithNoReadableCopyStartsAfreshAndOverwritesNothing) {
    Put(Save().JsonPath("Record"), "garbage");
    Put(Save().BackupPath("Record"), "more garbage");
    LogCapture log;

    // Both copies are moved out of the way and the load reports missing, so the caller starts with
    // a new record and the next save has nothing to overwrite.
    EXPECT_TRUE(Save().JsonLoadRecovering<Progress>("Record").IsMissing());
    EXPECT_FALSE(std::filesystem::exists(Save().JsonPath("Record")));
    EXPECT_FALSE(std::filesystem::exists(Save().BackupPath("Record")));
    ASSERT_EQ(Save().JsonSave("Record", Sample(3)), std::nullopt);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(Temp() / "Save")) {
        ++files;
    }
    EXPECT_EQ(files, 3u) << "both damaged copies kept beside the new record";
    // At least one error for each damaged copy, so neither loss goes unreported.
    EXPECT_GE(log.Errors().size(), 2u);
}

// Every file in the save folder with its content, to see that nothing was touched.
std::map<std::string, std::string> FolderContent(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // A folder is recorded only by a marker, since it has no bytes to read. What lies inside
        // it is not compared.
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? Slurp(entry.path()) : std::string("<folder>");
    }
    return files;
}

// A readable backup is written back whatever happened to the record, and a copy the key cannot
// open blocks the load without touching any file.
TEST_F(JsonSaveTest, RecoveringWritesAReadableBackupBackAndNeverTouchesWhatTheKeyCannotOpen) {
    const auto record = Save().JsonPath("Record");
    const struct {
        const char* what;
        std::function<void()> damage;
        bool blocked;
    } cases[] = {
        {"garbage", [&] { Put(record, "garbage"); }, false},
        {"deleted", [&] { std::filesystem::remove(record); }, false},
        {"a folder in its place",
         [&] {
             std::filesystem::remove(record);
             // The inner folder makes it non-empty, so a plain remove cannot clear it and recovery
             // has to move it aside.
             std::filesystem::create_directories(record / "inside");
         },
         false},
        {"a valid record of the wrong shape",
         [&] { Put(record, Rijndael::RijndaelEncrypt("{}", TestKey)); }, false},
        {"both copies under another key",
         [&] {
             // Has a valid length but is not the key the component holds, so neither copy opens.
             // The files may be good under their own key, which is why they must not be moved or
             // replaced.
             const std::string other = "fedcba9876543210";
             Put(record, Rijndael::RijndaelEncrypt(nlohmann::json(Sample(2)).dump(), other));
             Put(Save().BackupPath("Record"),
                 Rijndael::RijndaelEncrypt(nlohmann::json(Sample(1)).dump(), other));
         },
         true},
        {"no usable key", [&] { Save().Key.clear(); }, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        std::filesystem::remove_all(Temp() / "Save");
        // The last case clears the key, and every round needs a working one for its two saves.
        // Those leave level 2 as the record and level 1 as the backup, which is why recovery
        // yields level 1.
        Save().Key = TestKey;
        ASSERT_EQ(Save().JsonSave("Record", Sample(1)), std::nullopt);
        ASSERT_EQ(Save().JsonSave("Record", Sample(2)), std::nullopt);
        entry.damage();
        // Taken after the damage and before the load, so any difference later comes from the load
        // alone.
        const auto before = FolderContent(Temp() / "Save");

        LogCapture log;
        auto recovered = Save().JsonLoadRecovering<Progress>("Record");
        if (entry.blocked) {
            ASSERT_TRUE(recovered.IsBlocked());
            EXPECT_FALSE(recovered.Error().empty());
            EXPECT_EQ(FolderContent(Temp() / "Save"), before);
            continue;
        }
        ASSERT_TRUE(recovered.IsLoaded()) << recovered.Error();
        EXPECT_EQ(recovered.Value(), Sample(1));
        EXPECT_TRUE(log.Contains("from its backup"));
        // Written back: a plain load finds the record, and the next saves keep it as backup.
        auto again = Save().JsonLoad<Progress>("Record");
        ASSERT_TRUE(again.IsLoaded()) << again.Error();
        EXPECT_EQ(again.Value(), Sample(1));
        // Two saves in a row show that the restored file can itself become the backup and be
        // replaced again.
        ASSERT_EQ(Save().JsonSave("Record", Sample(3)), std::nullopt);
        ASSERT_EQ(Save().JsonSave("Record", Sample(4)), std::nullopt);
        EXPECT_EQ(Save().JsonLoad<Progress>("Record").Value(), Sample(4));
    }
}

// The warning names the error of the step that failed, not of its clean-up.
TEST_F(JsonSaveTest, ABackupThatCannotBeKeptIsReportedWithItsCause) {
    ASSERT_EQ(Save().JsonSave("Record", Sample(1)), std::nullopt);
    // A non-empty folder in the backup's place cannot be replaced by a file, so keeping the old
    // record fails. The save itself must still succeed and report this as a warning only.
    std::filesystem::create_directories(Save().BackupPath("Record") / "inside");
    LogCapture log;
    ASSERT_EQ(Save().JsonSave("Record", Sample(2)), std::nullopt);
    const auto warnings = log.Messages(Engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(Save().BackupPath("Record").string()), std::string::npos);
    // An error code that holds no error reads "Success" on Linux, so that word would mean the code
    // had been reset before the message was built.
    EXPECT_EQ(warnings[0].find("Success"), std::string::npos) << warnings[0];
}

TEST_F(JsonSaveTest, WithoutAValidKeyNothingIsWritten) {
    Save().Key = "short";
    auto error = Save().JsonSave("Record", Sample(1));
    ASSERT_TRUE(error.has_value());
    // These are the AES key lengths in bytes. The five-character key is refused before any file is
    // created.
    EXPECT_NE(error->find("16, 24 or 32"), std::string::npos) << *error;
    EXPECT_FALSE(std::filesystem::exists(Save().JsonPath("Record")));
}

TEST_F(JsonSaveTest, ARecordDecryptsWithTheStockOpenSslCommand) {
    if (std::system("openssl version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no openssl command";
    }
    // The three lengths cover each AES variant: 16 characters * 8 gives 128 for aes-128-ecb, and
    // 24 and 32 give 192 and 256.
    for (const char* key :
         {"0123456789abcdef", "0123456789abcdef01234567", "0123456789abcdef0123456789abcdef"}) {
        SCOPED_TRACE(key);
        Save().Key = key;
        ASSERT_EQ(Save().JsonSave("Record", Sample(7)), std::nullopt);
        const std::string bits = std::to_string(std::string_view(key).size() * 8);
        // The key is passed as hex digits because -K expects them, and -A tells openssl that the
        // Base64 is on a single line. ECB uses no initial vector, so none is given.
        const std::string command = "openssl enc -d -aes-" + bits + "-ecb -K " +
                                    Engine::Crypto::ToHex(Engine::Crypto::AsBytes(key)) +
                                    " -base64 -A -in '" + Save().JsonPath("Record").string() + "'";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string plain;
        char buffer[512];
        // Reads until the command closes its output. Reads may return less than a full buffer, so
        // only the bytes received are appended.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            plain.append(buffer, got);
        }
        // The exit status is available only from pclose, and a failed decryption shows up there.
        ASSERT_EQ(::pclose(pipe), 0) << command;
        EXPECT_EQ(nlohmann::json::parse(plain).get<Progress>(), Sample(7));
    }
}

// The key comes from the environment first, then from the shipped key file; a bad one is
// reported by its source and never shows up in the log.
TEST(SaveKeyTest, TheEnvironmentOverridesTheShippedKeyFile) {
    TempDir temp;
    // Points the data folder at the temporary one for the whole process, and the environment
    // variable is equally global. The component takes its key when it is added, so both must be
    // set before each scene is built.
    Engine::DataFolder::Use(temp.Path());
    const std::string secret = "SecretKey-16-byt";
    ::setenv("SKARDEN_SAVE_KEY", secret.c_str(), 1);
    {
        Engine::Scene scene;
        auto* save = scene.CreateObject("Save")->AddComponent<SaveComponent>();
        EXPECT_EQ(save->Key, secret);
    }
    ::setenv("SKARDEN_SAVE_KEY", "too-short-secret-value", 1);
    {
        LogCapture log;
        Engine::Scene scene;
        auto* save = scene.CreateObject("Save")->AddComponent<SaveComponent>();
        // A bad value in the environment leaves the key empty instead of falling back to the key
        // file, so the mistake shows. Its 22 characters match none of the allowed lengths.
        EXPECT_TRUE(save->Key.empty());
        EXPECT_TRUE(log.Contains("SKARDEN_SAVE_KEY"));
        EXPECT_FALSE(log.Contains("too-short-secret-value"));
    }
    ::unsetenv("SKARDEN_SAVE_KEY");
    // Resolving works from the key file only because the variable was removed just before;
    // otherwise the bad value would still take precedence.
    SaveKey::Found shipped = SaveKey::Resolve();
    ASSERT_TRUE(shipped.Ok()) << shipped.Error;
    EXPECT_EQ(shipped.Key.size(), 16u);
}

TEST(SaveKeyTest, AKeyFileLosesOneTrailingLineBreak) {
    TempDir temp;
    // One line break, in either style, is dropped before the length is checked. With two, one
    // remains and the key has 17 characters; the last case has only 15. Both are refused.
    const struct {
        std::string content;
        bool ok;
    } cases[] = {{"0123456789abcdef", true},
                 {"0123456789abcdef\n", true},
                 {"0123456789abcdef\r\n", true},
                 {"0123456789abcdef\n\n", false},
                 {"0123456789abcde", false}};
    for (const auto& entry : cases) {
        // Every round reuses the same path, so the old content is cut off first, and the unnamed
        // stream closes before the file is read.
        std::ofstream(temp / "key", std::ios::binary | std::ios::trunc) << entry.content;
        SaveKey::Found found = SaveKey::FromFile(temp / "key");
        EXPECT_EQ(found.Ok(), entry.ok) << entry.content;
        if (entry.ok) {
            EXPECT_EQ(found.Key, "0123456789abcdef");
        }
    }
}

}  // namespace
}  // namespace Testing
