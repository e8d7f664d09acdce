#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/crypto/Crypto.hpp"
#include "framework/storage/Rijndael.hpp"
#include "game/lobby/UserData.hpp"
#include "tests/framework/storage/StorageFixture.hpp"
#include "tests/support/Command.hpp"
#include "tests/support/TempDir.hpp"

// The player's save data through the real program: the skarden binary, headless, in a data
// folder of its own, as a player would start, quit and play it.
namespace {

namespace fs = std::filesystem;
using QuorvelFramework::Runtime::Rijndael;
using Testing::Put;
using Testing::ShellQuoted;
using Testing::Slurp;
using Testing::TestKey;

using Outcome = Testing::CommandOutcome;

// Run the game with the arguments; `prefix` goes before the program (an environment, a
// tracer). The save key is the test key unless the prefix names one.
Outcome Skarden(const fs::path& data, const std::string& arguments,
                const std::string& prefix = "") {
    const std::string key = prefix.find("SKARDEN_SAVE_KEY") == std::string::npos
                                ? std::string("SKARDEN_SAVE_KEY=") + TestKey + " "
                                : std::string();
    const std::string command =
        "env " + key + prefix + " " + ShellQuoted(Testing::BuildDir() / "app" / "skarden") +
        " --headless --data-dir " + ShellQuoted(data) + " " + arguments + " 2>&1";
    return Testing::RunCommand(command);
}

fs::path RecordFile(const fs::path& data) {
    return data / "Save" / "UserData.json";
}
fs::path BackupFile(const fs::path& data) {
    return data / "Save" / "UserData.json.bak";
}

nlohmann::json Record(const fs::path& file) {
    return nlohmann::json::parse(Rijndael::RijndaelDecrypt(Slurp(file), TestKey));
}

void PutRecord(const fs::path& file, const nlohmann::json& record) {
    Put(file, Rijndael::RijndaelEncrypt(record.dump(), TestKey));
}

// Every file below the folder with its content.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? Slurp(entry.path()) : std::string("<folder>");
    }
    return files;
}

// Two rounds played, as the reproduction starts: a best distance and bought levels.
class SaveDataProgramTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_Played = new Testing::TempDir();
        const Outcome played = Skarden(s_Played->Path(), "--autoplay 2 --seed 5");
        ASSERT_EQ(played.code, 0) << played.out;
    }
    static void TearDownTestSuite() {
        delete s_Played;
        s_Played = nullptr;
    }

    // A copy of the played data folder for one case.
    fs::path Fresh(const std::string& name) {
        const fs::path copy = m_Temp / name;
        fs::copy(s_Played->Path(), copy, fs::copy_options::recursive);
        return copy;
    }

    static inline Testing::TempDir* s_Played = nullptr;
    Testing::TempDir m_Temp;
};

// Damage the record, start and quit without a round, damage it again, start and quit, then
// play: the progress of the backup is there, and so is every damaged copy.
TEST_F(SaveDataProgramTest, ProgressSurvivesDamageStartQuitAndStart) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> damage;
    } cases[] = {
        {"garbage", [](const fs::path& data) { Put(RecordFile(data), "garbage"); }},
        {"deleted", [](const fs::path& data) { fs::remove(RecordFile(data)); }},
        {"an empty object", [](const fs::path& data) { PutRecord(RecordFile(data), {}); }},
    };
    const nlohmann::json played = Record(BackupFile(s_Played->Path()));
    const auto best = Record(RecordFile(s_Played->Path()))["BestScore"].get<std::int64_t>();
    ASSERT_GT(best, 0);
    int index = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        const fs::path data = Fresh("case" + std::to_string(index++));
        for (int start = 0; start < 2; ++start) {
            entry.damage(data);
            const Outcome quit = Skarden(data, "--frames 10");
            ASSERT_EQ(quit.code, 0) << quit.out;
            EXPECT_NE(quit.out.find("from its backup"), std::string::npos) << quit.out;
        }
        const Outcome round = Skarden(data, "--autoplay 1 --seed 9");
        ASSERT_EQ(round.code, 0) << round.out;

        const nlohmann::json now = Record(RecordFile(data));
        EXPECT_GE(now["BestScore"].get<std::int64_t>(), best);
        EXPECT_GE(now["N2OSystemLevel"], played["N2OSystemLevel"]);
        EXPECT_GE(now["PropellerLevel"], played["PropellerLevel"]);
        EXPECT_EQ(now["GameCount"], played["GameCount"].get<int>() + 1);
        EXPECT_EQ(now["PlayerId"], played["PlayerId"]);
        EXPECT_EQ(now["PlayerName"], played["PlayerName"]);
        int aside = 0;
        for (const auto& file : fs::directory_iterator(data / "Save")) {
            aside += file.path().filename().string().starts_with("UserData.json.damaged-");
        }
        EXPECT_EQ(aside, entry.what == std::string("deleted") ? 0 : 2);
    }
}

// An I/O error while reading the record, or a folder where the preferences belong, is an
// unreadable file: the game starts, names the file, and the backup stands in.
TEST_F(SaveDataProgramTest, AReadErrorIsAnUnreadableFileNotACrash) {
    const fs::path data = Fresh("eio");
    // Where tracing is not allowed, the folder case below still runs.
    if (std::system("strace -f -qq -o /dev/null true > /dev/null 2>&1") == 0) {
        const Outcome traced =
            Skarden(data, "--frames 10",
                    // The leak check cannot run under a tracer.
                    "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -P " +
                        ShellQuoted(RecordFile(data)) + " -e trace=read -e inject=read:error=EIO");
        ASSERT_EQ(traced.code, 0) << traced.out;
        EXPECT_NE(traced.out.find(RecordFile(data).string() + ": Input/output error"),
                  std::string::npos)
            << traced.out;
        // The backup's progress, saved again at exit with the moment of leaving.
        nlohmann::json restored = Record(RecordFile(data));
        nlohmann::json backup = Record(BackupFile(data));
        EXPECT_GE(restored["LastPlayTime"], backup["LastPlayTime"]);
        restored.erase("LastPlayTime");
        backup.erase("LastPlayTime");
        EXPECT_EQ(restored, backup);
    }
    fs::remove(data / "preferences.json");
    fs::create_directories(data / "preferences.json" / "inside");
    const Outcome started = Skarden(data, "--autoplay 1 --seed 3");
    ASSERT_EQ(started.code, 0) << started.out;
    EXPECT_NE(started.out.find((data / "preferences.json").string()), std::string::npos)
        << started.out;
}

// A save key that is missing, malformed or not the one the record was saved under refuses
// the start with one message and exit status 3, and leaves the data folder as it was; with
// the right key the progress is back.
TEST_F(SaveDataProgramTest, AKeyProblemRefusesToStartAndTouchesNothing) {
    const fs::path data = Fresh("key");
    const fs::path content = m_Temp / "content";
    fs::copy(Testing::ContentDir(), content, fs::copy_options::recursive);
    const fs::path keyFile = content / "Config" / "SaveKey.txt";
    const std::string withContent = "--content " + ShellQuoted(content);
    const struct {
        const char* what;
        std::string prefix;
        std::function<void()> prepare;
    } cases[] = {
        {"a wrong key", "SKARDEN_SAVE_KEY=fedcba9876543210", [] {}},
        {"a short key", "SKARDEN_SAVE_KEY=0123456789abcde", [] {}},
        {"a key too long", "SKARDEN_SAVE_KEY=0123456789abcdef0", [] {}},
        {"an empty key file", "-u SKARDEN_SAVE_KEY", [&] { Put(keyFile, ""); }},
        {"a truncated key file", "-u SKARDEN_SAVE_KEY", [&] { Put(keyFile, "0123456"); }},
        {"a garbage key file", "-u SKARDEN_SAVE_KEY",
         [&] { Put(keyFile, std::string("\x01\xff\n\n garbage \x00", 14)); }},
        {"no key file", "-u SKARDEN_SAVE_KEY", [&] { fs::remove(keyFile); }},
    };
    const auto before = Tree(data);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        entry.prepare();
        const Outcome refused = Skarden(data, "--autoplay 1 " + withContent, entry.prefix);
        EXPECT_EQ(refused.code, 3) << refused.out;
        EXPECT_NE(refused.out.find("cannot start"), std::string::npos) << refused.out;
        EXPECT_EQ(refused.out.find("rounds ended"), std::string::npos) << refused.out;
        EXPECT_EQ(Tree(data), before);
    }
    const Outcome round = Skarden(data, "--autoplay 1 --seed 9");
    ASSERT_EQ(round.code, 0) << round.out;
    const nlohmann::json stored = Record(RecordFile(s_Played->Path()));
    const nlohmann::json now = Record(RecordFile(data));
    EXPECT_GE(now["BestScore"], stored["BestScore"]);
    EXPECT_EQ(now["GameCount"], stored["GameCount"].get<int>() + 1);
    EXPECT_EQ(now["PlayerName"], stored["PlayerName"]);
}

// Values a hostile record may hold: a round count at its largest stays there, and a record
// without a player id gets one that is saved as a text.
TEST_F(SaveDataProgramTest, HostileValuesAreKeptInBounds) {
    const fs::path data = Fresh("hostile");
    nlohmann::json record = Record(RecordFile(data));
    record["GameCount"] = INT_MAX;
    record["PlayerId"] = nullptr;
    PutRecord(RecordFile(data), record);
    const Outcome played = Skarden(data, "--autoplay 1 --seed 4");
    ASSERT_EQ(played.code, 0) << played.out;
    EXPECT_EQ(played.out.find("from its backup"), std::string::npos) << played.out;

    const nlohmann::json now = Record(RecordFile(data));
    EXPECT_EQ(now["GameCount"], INT_MAX);
    ASSERT_TRUE(now["PlayerId"].is_string());
    EXPECT_FALSE(now["PlayerId"].get<std::string>().empty());
    EXPECT_GT(now["LastPlayTime"], record["LastPlayTime"]) << "the round was saved";
}

std::string StoredDeviceId(const fs::path& data) {
    std::string id = Slurp(data / "DeviceId");
    while (!id.empty() && id.back() == '\n') {
        id.pop_back();
    }
    return id;
}

// The device id lives in the data folder: it names the first record, survives starts, and
// names the next new record of the same folder; another folder is another device.
TEST(DeviceIdProgramTest, NamesNewRecordsAndStaysWithTheDataFolder) {
    Testing::TempDir temp;
    const fs::path first = temp / "first";
    const fs::path second = temp / "second";
    for (const fs::path& data : {first, second}) {
        const Outcome start = Skarden(data, "--frames 10");
        ASSERT_EQ(start.code, 0) << start.out;
    }
    const std::string id = StoredDeviceId(first);
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(Record(RecordFile(first))["PlayerId"], id);
    EXPECT_NE(StoredDeviceId(second), id);

    fs::remove(RecordFile(first));
    fs::remove(BackupFile(first));
    const Outcome again = Skarden(first, "--frames 10 --safe-area 44");
    ASSERT_EQ(again.code, 0) << again.out;
    EXPECT_EQ(StoredDeviceId(first), id);
    EXPECT_EQ(Record(RecordFile(first))["PlayerId"], id);
}

}  // namespace
