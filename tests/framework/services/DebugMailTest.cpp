// The debug component mailing its log and the save files through a local SMTP server with
// STARTTLS, its mail settings read at run time from the file the environment names; release
// builds and missing settings send nothing; no log line ever holds the password.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/core/Loom.hpp"
#include "framework/services/DebugComponent.hpp"
#include "framework/services/UtilityMail.hpp"
#include "framework/storage/GZipUtil.hpp"
#include "tests/engine/net/FrameLoop.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/SmtpServer.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using QuorvelFramework::Runtime::DebugComponent;
using QuorvelFramework::Runtime::MailSettings;
using QuorvelFramework::Runtime::Utility::Mail;
using Testing::SmtpServer;

constexpr const char* kSender = "maker@skarden.test";
// Long and unlike ordinary words, so a match in a log line or a reason can only be the password
// itself.
constexpr const char* kPassword = "zxcvbnmlkjhgfdsa";

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An output stream does not create folders, so the parents are made first. The stream is a
// temporary and closes at the end of its statement, so the bytes are on disk when the function
// returns.
void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A debug component in a scene with the main-thread dispatcher, its files in a temporary
// folder, and mail settings for a local server in a file the environment names.
class DebugMailTest : public ::testing::Test {
  protected:
    // The dispatcher is in the scene from the start, because a finished send hands its result back
    // to the main thread through it. The log is cleared so that a test mails only what it logged
    // itself.
    void SetUp() override {
        scene.MakeCurrent();
        scene.CreateObject("Loom")->AddComponent<QuorvelFramework::Runtime::Loom>();
        debug = scene.CreateObject("Debug")->AddComponent<DebugComponent>();
        debug->UseFolders(folder / "Save", store);
        debug->ClearLog();
    }
    // Waits first, because a send still running may be using the settings and the folder that are
    // about to go. The settings and the environment variable belong to the whole process, so both
    // are reset for the next test.
    void TearDown() override {
        Mail::WaitForSends();
        Mail::Configure(std::nullopt);
        // The C function needs a null-terminated name; the temporary string supplies it and lives
        // until the call is over.
        unsetenv(std::string(MailSettings::EnvironmentVariable).c_str());
    }
    // Writes complete settings for the given server, with its own certificate as the authority to
    // check it against. Tests call this before SetBuild(), so the file is in place when the build
    // is made known.
    void UseServer(const SmtpServer& server) {
        WriteFile(folder / "mail.json",
                  nlohmann::json{{"Host", "localhost"},
                                 {"Port", server.Port()},
                                 {"Sender", kSender},
                                 {"Password", kPassword},
                                 {"Recipients", {"first@skarden.test", "second@skarden.test"}},
                                 {"CaFile", server.Certificate().string()}}
                      .dump());
        // The last argument lets a second call replace the value set by the first.
        setenv(std::string(MailSettings::EnvironmentVariable).c_str(),
               (folder / "mail.json").c_str(), 1);
    }
    // Sends and lets the dispatcher run what the send hands back.
    void SendAndFinish(const std::string& title) {
        // Sending goes on after this call returns, so the helper waits for it and then runs
        // frames; without them the result would stay queued and its log line would be missing from
        // the checks.
        debug->SendLog(title);
        Mail::WaitForSends();
        Testing::RunFrames(scene, 3);
    }

    Testing::TempDir folder;
    Engine::Scene scene;
    Engine::Preferences store{folder / "preferences.json"};
    DebugComponent* debug = nullptr;
};

TEST_F(DebugMailTest, TheLogAndTheSaveFilesArriveIntactAndNoLineHoldsThePassword) {
    // The server is given the same sender and password as the settings, so the login is part of
    // what is tested.
    SmtpServer server(SmtpServer::Mode::StartTls, kSender, kPassword);
    ASSERT_TRUE(server.Ready()) << server.Problem();
    UseServer(server);
    // Started before the settings are read, so the search for the password at the end covers the
    // reading as well as both sends.
    Testing::LogCapture log;
    debug->SetBuild(true, "1.0.3");
    // An empty reason means that mailing is on.
    ASSERT_EQ(debug->MailOffReason(), "");
    for (const char* message : {"first entry", "second entry", "third entry"}) {
        Engine::Log::Info(message);
    }
    // Not one of these bytes is ASCII, so the file arrives unchanged only if the attachment is
    // encoded for transport and decoded again.
    const std::string save(4096, '\x8b');
    WriteFile(folder / "Save" / "SerializableSaveData", save);
    // The length is given because the text begins with a zero byte and would otherwise be taken as
    // empty: three escaped bytes, a space and five letters make 9.
    WriteFile(folder / "Save" / "Lives" / "Slot0.bin", std::string("\x00\x01\xff lives", 9));
    // Has the same file name as the one in Lives but other contents, so the search below has to
    // compare both.
    WriteFile(folder / "Save" / "BackUp" / "Slot0.bin", "backup");

    SendAndFinish("p1");
    ASSERT_EQ(server.Received(), 1);
    // The title passed to SendLog() ends up at the end of the subject.
    EXPECT_EQ(ReadFile(server.Mail(1) / "subject.txt"), "Quorvel/Log p1");
    const std::filesystem::path files = server.Mail(1) / "files";
    const std::string sentLog = ReadFile(files / "Log.txt");
    for (const char* message : {"first entry", "second entry", "third entry"}) {
        EXPECT_NE(sentLog.find(message), std::string::npos) << message;
    }
    EXPECT_EQ(ReadFile(files / "SerializableSaveData"), save);
    // The pack is left in the save folder, so the attachment can be compared with the file it was
    // made from.
    EXPECT_EQ(ReadFile(files / "Lives.zip"), ReadFile(folder / "Save" / "Lives.zip"));
    // The packed folder unpacks to what was in it.
    Testing::TempDir unpacked;
    QuorvelFramework::Runtime::GZipUtil::DeCompress(files / "Lives.zip", unpacked.Path());
    bool found = false;
    // Searches the whole tree, so the test does not depend on the folder the pack puts its files
    // in.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(unpacked.Path())) {
        found = found || (entry.path().filename() == "Slot0.bin" &&
                          ReadFile(entry.path()) == std::string("\x00\x01\xff lives", 9));
    }
    EXPECT_TRUE(found);
    // The attachments in their order: the two packs, the log, the save file.
    const std::string raw = ReadFile(server.Mail(1).parent_path() / "message-1.eml");
    // Each search starts where the last one matched, so a name that comes too early in the mail is
    // not found and the order is checked along with the presence.
    std::size_t at = 0;
    for (const char* name : {"Lives.zip", "BackUp.zip", "Log.txt", "SerializableSaveData"}) {
        const std::size_t next = raw.find("filename=\"" + std::string(name) + "\"", at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next;
    }
    EXPECT_EQ(log.Messages(Engine::LogType::Log).back(), "success");

    // A refused send is one error, and the entries stay.
    SmtpServer refusing(SmtpServer::Mode::Refuse, kSender, kPassword);
    ASSERT_TRUE(refusing.Ready()) << refusing.Problem();
    // Overwrites the same settings file with the port of the refusing server; the SetBuild() that
    // follows puts the new settings to use.
    UseServer(refusing);
    debug->SetBuild(true, "1.0.3");
    // Measured as a difference, so that exactly one new error is allowed, whatever was logged
    // earlier.
    const std::size_t errorsBefore = log.Errors().size();
    SendAndFinish("p1");
    EXPECT_EQ(log.Errors().size(), errorsBefore + 1);
    EXPECT_NE(log.Errors().back().find("was not sent"), std::string::npos) << log.Errors().back();
    // These entries were also part of the first mail, so neither a send that succeeds nor one that
    // is refused removes them.
    const std::deque<std::string> entries = debug->Entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
        return entry.find("first entry") != std::string::npos;
    }));
    EXPECT_EQ(refusing.Received(), 0);

    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.message.find(kPassword), std::string::npos) << entry.message;
    }
}

TEST_F(DebugMailTest, WithoutSettingsOrInAReleaseBuildNothingIsMailed) {
    SmtpServer server(SmtpServer::Mode::StartTls, kSender, kPassword);
    ASSERT_TRUE(server.Ready()) << server.Problem();
    struct Case {
        const char* name;
        bool buildForTest;
        bool settings;
        const char* reason;
    };
    // Each case takes away one condition. The release build has working settings at hand, which
    // shows that the kind of build alone is enough to turn mailing off.
    for (const Case& c :
         {Case{"a release build", false, true, "a release build carries no mail settings"},
          Case{"a test build without settings", true, false, "names no mail settings file"}}) {
        SCOPED_TRACE(c.name);
        if (c.settings) {
            UseServer(server);
        } else {
            unsetenv(std::string(MailSettings::EnvironmentVariable).c_str());
        }
        debug->SetBuild(c.buildForTest, "1.0.3");
        // Logged before the capture starts, so the single captured line is the one that explains
        // why nothing was sent.
        Engine::Log::Info("an entry to send");
        Testing::LogCapture log;
        SendAndFinish("p1");
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find(c.reason), std::string::npos)
            << log.Entries()[0].message;
        EXPECT_NE(log.Entries()[0].message.find("SendLog is off"), std::string::npos);
        // The server is ready throughout, so a count of 0 means that no mail was delivered and not
        // that nobody was there to take it.
        EXPECT_EQ(server.Received(), 0);
    }
}

TEST(MailSettingsTest, IncompleteSettingsNameTheFaultButNeverAValue) {
    Testing::TempDir folder;
    // Complete apart from the port, which is optional. Each case below spoils one thing in it, so
    // the reason can be tied to that one fault.
    const nlohmann::json good = {{"Host", "smtp.skarden.test"},
                                 {"Sender", kSender},
                                 {"Password", kPassword},
                                 {"Recipients", {"first@skarden.test"}}};
    struct Case {
        const char* name;
        std::string text;
        const char* fault;
    };
    // Both helpers change a copy, so the cases do not affect each other or the good settings used
    // at the end.
    auto without = [&](const char* key) {
        nlohmann::json copy = good;
        copy.erase(key);
        return copy.dump();
    };
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json copy = good;
        copy[key] = std::move(value);
        return copy.dump();
    };
    // The first text breaks off inside the password. A JSON parser's own error message can quote
    // the input it last read, so passing that on would give the password away. The port of 70000
    // lies above 65535, the highest there is.
    const Case cases[] = {
        {"not JSON, password inside", std::string("{\"Password\": \"") + kPassword, "JSON"},
        {"no host", without("Host"), "Host"},
        {"no password", without("Password"), "Password"},
        {"a password that is a number", with("Password", 12345), "Password"},
        {"no recipients", without("Recipients"), "Recipients"},
        {"a recipient that is not a text", with("Recipients", {1}), "Recipients"},
        {"a port out of range", with("Port", 70000), "Port"},
    };
    for (const Case& c : cases) {
        WriteFile(folder / "mail.json", c.text);
        std::string reason;
        EXPECT_FALSE(MailSettings::FromFile(folder / "mail.json", reason)) << c.name;
        // The reason has to name the faulty key, so that whoever wrote the file knows what to
        // correct.
        EXPECT_NE(reason.find(c.fault), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(reason.find(kPassword), std::string::npos) << c.name << ": " << reason;
    }
    WriteFile(folder / "mail.json", good.dump());
    std::string reason;
    const std::optional<MailSettings> settings =
        MailSettings::FromFile(folder / "mail.json", reason);
    ASSERT_TRUE(settings) << reason;
    // The file names no port, so this is the default, the usual one for mail submission with
    // STARTTLS.
    EXPECT_EQ(settings->Port, 587);
    EXPECT_EQ(settings->Recipients, std::vector<std::string>{"first@skarden.test"});
}

}  // namespace
