/*
 * Drives the built savetool as a child process on files in a temporary folder and judges it by its
 * exit code, its printed text and the files it leaves. Records and binary saves are written with
 * the game's own storage code, and an edited record is loaded back through it, so tool and game
 * must agree on the format and the key. Runs go through one helper, which adds the test key file
 * unless told otherwise.
 */
#include <string>

#include <gtest/gtest.h>

#include "framework/storage/BinarySaveFile.hpp"
#include "framework/storage/GZipUtil.hpp"
#include "game/lobby/PlayerRecord.hpp"
#include "tests/framework/storage/StorageFixture.hpp"
#include "tests/support/Command.hpp"

namespace Testing {
namespace {

using Outcome = CommandOutcome;

// The savetool the game's files are meant for, run as a player would run it.
class SaveToolTest : public StorageTest {
  protected:
    // The tool takes its key from a file, so that file has to exist before a test body calls Run.
    SaveToolTest() { Put(Temp() / "key", TestKey); }

    // The test key is given unless the arguments name a key file of their own.
    Outcome Run(const std::string& arguments, bool withKey = true) const {
        // The tool keeps the last --key-file it is given. Adding the test key after a case's own
        // would override it, and the wrong-key case would then decrypt.
        withKey = withKey && arguments.find("--key-file") == std::string::npos;
        return RunCommand(ShellQuoted(BuildDir() / "tools" / "savetool" / "savetool") + " " +
                          arguments +
                          (withKey ? " --key-file " + ShellQuoted(Temp() / "key") : "") + " 2>&1");
    }
};

TEST_F(SaveToolTest, DecryptsAndReEncryptsTheRecordTheGameWrites) {
    Skarden::UserData record = Skarden::PlayerRecord::Create("ANDROID-tool");
    record.BestScore = 4321;
    ASSERT_TRUE(Skarden::PlayerRecord::Save(Save(), record));
    const auto file = Save().JsonPath("UserData");

    Outcome decrypted = Run("decrypt " + ShellQuoted(file));
    ASSERT_EQ(decrypted.code, 0) << decrypted.out;
    EXPECT_EQ(nlohmann::json::parse(decrypted.out).get<Skarden::UserData>(), record);

    auto edited = nlohmann::json::parse(decrypted.out);
    edited["Coin"] = 99999;
    Put(Temp() / "edited.json", edited.dump());
    // The output goes over the game's own file, so the load below reads what the tool encrypted
    // and not the record saved at the start.
    Outcome encrypted =
        Run("encrypt " + ShellQuoted(Temp() / "edited.json") + " --output " + ShellQuoted(file));
    ASSERT_EQ(encrypted.code, 0) << encrypted.out;
    const Skarden::UserData loaded =
        Skarden::PlayerRecord::Load(Save(), [] { return std::string("ANDROID-tool"); }).Take();
    EXPECT_EQ(loaded.Coin, 99999);
    EXPECT_EQ(loaded.PlayerId, "ANDROID-tool");
}

TEST_F(SaveToolTest, PacksUnpacksAndDumpsFolders) {
    Put(Temp() / "in" / "a.txt", "alpha");
    Put(Temp() / "in" / "Sub" / "b.txt", "beta");
    ASSERT_EQ(
        Run("pack " + ShellQuoted(Temp() / "in") + " " + ShellQuoted(Temp() / "in.pack")).code, 0);
    Outcome unpacked =
        Run("unpack " + ShellQuoted(Temp() / "in.pack") + " " + ShellQuoted(Temp() / "out"));
    ASSERT_EQ(unpacked.code, 0) << unpacked.out;
    EXPECT_EQ(Slurp(Temp() / "out" / "Sub" / "b.txt"), "beta");

    Outcome dump = Run("dump " + ShellQuoted(Temp() / "in.pack"));
    ASSERT_EQ(dump.code, 0) << dump.out;
    const auto entries = nlohmann::json::parse(dump.out)["Entries"];
    // Folders are entries too: "/Sub", the file inside it, then "/a.txt". Names start at the
    // packed folder, not at the path typed.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["FileName"], "/Sub");
    EXPECT_EQ(entries[2]["FileName"], "/a.txt");
    // "alpha" is five bytes long.
    EXPECT_EQ(entries[2]["Size"], 5);
}

// Unpacking into a folder where a link already stands writes nothing through it; a folder
// typed with a trailing "//" packs under the same names; the partial pack a killed run left
// goes with the next pack.
TEST_F(SaveToolTest, UnpackDoesNotWriteThroughLinksAndPackNamesDoNotDependOnTyping) {
    Put(Temp() / "in" / "a.txt", "alpha");
    Put(Temp() / "in" / "Sub" / "b.txt", "beta");
    // A child that ends at once gives a process id that was real and is no longer running, which
    // is what a killed pack run leaves in the name of its partial file.
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    // With _exit the child skips the rest of the test, the exit handlers and the flushing of
    // buffers copied from the parent.
    if (killed == 0) {
        ::_exit(0);
    }
    // Until it is waited for, an ended child still holds its process id and would look alive to a
    // check by id.
    ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
    const auto partial = Temp() / ("in.pack.tmp-" + std::to_string(killed));
    Put(partial, std::string(4096, 'p'));
    // The slashes stand outside the quotes; the shell joins them to the quoted path, so the tool
    // sees one argument ending in "//".
    ASSERT_EQ(
        Run("pack " + ShellQuoted(Temp() / "in") + "// " + ShellQuoted(Temp() / "in.pack")).code,
        0);
    EXPECT_FALSE(std::filesystem::exists(partial));
    Outcome dump = Run("dump " + ShellQuoted(Temp() / "in.pack"));
    ASSERT_EQ(dump.code, 0) << dump.out;
    EXPECT_EQ(nlohmann::json::parse(dump.out)["Entries"][0]["FileName"], "/Sub");

    std::filesystem::create_directories(Temp() / "out");
    std::filesystem::create_directories(Temp() / "elsewhere");
    // The link takes the place of the folder "/Sub" that the pack wants to create, so a write that
    // followed it would land in "elsewhere".
    std::filesystem::create_directory_symlink(Temp() / "elsewhere", Temp() / "out" / "Sub");
    Outcome unpacked =
        Run("unpack " + ShellQuoted(Temp() / "in.pack") + " " + ShellQuoted(Temp() / "out"));
    // An entry refused because of the link does not fail the run: the other file is still
    // unpacked, and the output names the refused entry in quotes.
    ASSERT_EQ(unpacked.code, 0) << unpacked.out;
    EXPECT_TRUE(std::filesystem::is_empty(Temp() / "elsewhere"));
    EXPECT_EQ(Slurp(Temp() / "out" / "a.txt"), "alpha");
    EXPECT_NE(unpacked.out.find("\"/Sub/b.txt\""), std::string::npos) << unpacked.out;
}

TEST_F(SaveToolTest, DumpsABinarySaveAsJson) {
    Progress progress;
    progress.Level = 9;
    progress.Tags = {"x"};
    Save().BinarySave("Progress", progress);
    // A binary save is dumped without a key; the key file that Run adds is accepted and not used.
    Outcome dump = Run("dump " + ShellQuoted(Save().BinaryPath("Progress")));
    ASSERT_EQ(dump.code, 0) << dump.out;
    const auto json = nlohmann::json::parse(dump.out);
    EXPECT_EQ(json["SubVersion"], 5);
    EXPECT_EQ(json["Object"]["$class"], "Tests.Progress");
    EXPECT_EQ(json["Object"]["Level"], 9);
    EXPECT_EQ(json["Object"]["Tags"], nlohmann::json::array({"x"}));
}

TEST_F(SaveToolTest, BadInputNamesTheFileAndExitsWithOne) {
    // The record's content does not matter here, as it is only used to fail under the wrong key.
    ASSERT_EQ(Save().JsonSave("UserData", Progress{}), std::nullopt);
    Put(Temp() / "wrong-key", "fedcba9876543210");
    Put(Temp() / "garbage.bin", "not a save at all, just text");
    Put(Temp() / "not-json.txt", "Coin=5");
    const auto record = Save().JsonPath("UserData");
    // Each case pairs a command line with the text its message must contain. For the wrong key
    // that is the record, not the key file.
    const struct {
        std::string arguments;
        std::string named;
    } cases[] = {
        {"decrypt " + ShellQuoted(Temp() / "missing.json"), "missing.json"},
        {"decrypt " + ShellQuoted(record) + " --key-file " + ShellQuoted(Temp() / "wrong-key"),
         record.string()},
        {"dump " + ShellQuoted(Temp() / "garbage.bin"), "garbage.bin"},
        {"encrypt " + ShellQuoted(Temp() / "not-json.txt"), "not-json.txt"},
        {"unpack " + ShellQuoted(Temp() / "garbage.bin") + " " + ShellQuoted(Temp() / "out"),
         "garbage.bin"},
        {"pack " + ShellQuoted(Temp() / "nowhere") + " " + ShellQuoted(Temp() / "x.pack"),
         "nowhere"},
    };
    for (const auto& bad : cases) {
        Outcome outcome = Run(bad.arguments);
        EXPECT_EQ(outcome.code, 1) << bad.arguments << "\n" << outcome.out;
        EXPECT_NE(outcome.out.find(bad.named), std::string::npos) << outcome.out;
    }
}

TEST_F(SaveToolTest, UsageErrorsExitWithTwoAndHelpWithZero) {
    // In order: no command, an unknown command, a missing file, one argument too few, one too
    // many, an option without its value, and an unknown option. The files named need not exist,
    // because usage is settled before a file is opened.
    for (const char* arguments : {"", "frobnicate x", "decrypt", "pack only-one", "dump a b",
                                  "decrypt x --key-file", "--verbose dump x"}) {
        // No key file is added, so the tool gets each command line just as it is written here.
        EXPECT_EQ(Run(arguments, false).code, 2) << arguments;
    }
    Outcome help = Run("--help", false);
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: savetool"), std::string::npos);
}

}  // namespace
}  // namespace Testing
