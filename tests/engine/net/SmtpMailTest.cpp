// Mail through libcurl's SMTP against a local server started by the test: STARTTLS with a
// throwaway certificate, login, attachments arriving byte for byte; and the servers a mail must
// not go through (no TLS, an untrusted certificate, refused recipients, silence).

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/net/SmtpMail.hpp"
#include "tests/support/SmtpServer.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Testing::SmtpServer;

// The address is both the login and the sender in Message(), so the envelope check expects it on
// its first line.
constexpr const char* kUser = "maker@skarden.test";
constexpr const char* kPassword = "qwertyuiopasdfgh";

// Binary mode keeps CR LF pairs as they are. A file that cannot be opened gives an empty string
// rather than an error.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
// the file closed before SendMail reads it.
void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The server's own certificate serves as the CA file, which is what makes a throwaway certificate
// acceptable. The port comes from the server, so callers check Ready() first.
Engine::SmtpSettings SettingsFor(const SmtpServer& server) {
    Engine::SmtpSettings settings;
    settings.Host = "localhost";
    settings.Port = server.Port();
    settings.User = kUser;
    settings.Password = kPassword;
    settings.CaFile = server.Certificate();
    settings.Timeout = std::chrono::seconds(10);
    return settings;
}

Engine::MailMessage Message() {
    return {kUser,
            {"first@skarden.test", "second@skarden.test"},
            "Quorvel/Log 反馈 test",
            "Linux x86_64",
            {}};
}

TEST(SmtpMailTest, AttachmentsArriveIntactThroughStartTls) {
    SmtpServer server(SmtpServer::Mode::StartTls, kUser, kPassword);
    ASSERT_TRUE(server.Ready()) << server.Problem();
    Testing::TempDir folder;
    std::string binary;
    // 300 rounds of the 256 byte values give 76,800 bytes, with NUL, bare CR and bare LF among
    // them, so a text conversion on the way would show.
    for (int round = 0; round < 300; ++round) {
        for (int byte = 0; byte < 256; ++byte) {
            binary += static_cast<char>(byte);
        }
    }
    WriteFile(folder / "Lives.zip", binary);
    // In SMTP a line holding a lone dot ends the message and a leading dot is doubled in transit;
    // the bare line feed and the trailing space must survive too.
    WriteFile(folder / "Log.txt", "2026/12/25 01:00:00 Log 日志 \r\n\n.\r\n..leading dots\r\n");
    WriteFile(folder / "Empty", "");
    Engine::MailMessage message = Message();
    message.Attachments = {folder / "Lives.zip", folder / "Log.txt", folder / "Empty"};

    EXPECT_EQ(Engine::SendMail(SettingsFor(server), message), "");
    // One mail is counted although it has two recipients. Mails are numbered from 1, and the reads
    // below need the first to exist.
    ASSERT_EQ(server.Received(), 1);
    for (const char* name : {"Lives.zip", "Log.txt", "Empty"}) {
        EXPECT_EQ(ReadFile(server.Mail(1) / "files" / name), ReadFile(folder / name)) << name;
    }
    EXPECT_EQ(ReadFile(server.Mail(1) / "subject.txt"), "Quorvel/Log 反馈 test");
    EXPECT_EQ(ReadFile(server.Mail(1) / "body.txt"), "Linux x86_64");
    // The sender comes first, then the recipients in the order given, one to a line.
    EXPECT_EQ(ReadFile(server.Envelope(1)),
              std::string(kUser) + "\nfirst@skarden.test\nsecond@skarden.test\n");
}

TEST(SmtpMailTest, AServerThatCannotBeTrustedOrRefusesGetsNoMail) {
    struct Case {
        const char* name;
        SmtpServer::Mode mode;
        bool trustCertificate;
        const char* password;
    };
    // The refusing server keeps its certificate trusted, so a failed certificate check cannot be
    // what produces the error there.
    for (const Case& c : {Case{"no TLS offered", SmtpServer::Mode::Plain, false, kPassword},
                          Case{"a certificate the system does not trust",
                               SmtpServer::Mode::StartTls, false, kPassword},
                          Case{"recipients refused", SmtpServer::Mode::Refuse, true, kPassword}}) {
        SCOPED_TRACE(c.name);
        SmtpServer server(c.mode, kUser, kPassword);
        ASSERT_TRUE(server.Ready()) << server.Problem();
        Engine::SmtpSettings settings = SettingsFor(server);
        if (!c.trustCertificate) {
            settings.CaFile.clear();
        }
        settings.Password = c.password;
        const std::string error = Engine::SendMail(settings, Message());
        EXPECT_NE(error, "");
        EXPECT_EQ(error.find(kPassword), std::string::npos) << error;
        EXPECT_EQ(server.Received(), 0);
    }
}

TEST(SmtpMailTest, ASilentServerTimesOut) {
    // A socket that listens but never answers: connections wait in its backlog.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    // Port 0 in the zeroed address let the system pick a free port at bind; this reads back which
    // one it chose.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    Engine::SmtpSettings settings;
    // The listener is bound to IPv4 loopback alone, while localhost might resolve to the IPv6
    // address first.
    settings.Host = "127.0.0.1";
    settings.Port = ntohs(address.sin_port);
    settings.User = kUser;
    settings.Password = kPassword;
    // The system completes the TCP handshake for a listening socket, so connecting succeeds and
    // this limit is what ends the wait for a greeting.
    settings.Timeout = std::chrono::seconds(1);
    EXPECT_NE(Engine::SendMail(settings, Message()), "");
    close(listener);
}

TEST(SmtpMailTest, BadSettingsAndMessagesAreRefusedBeforeConnecting) {
    Engine::SmtpSettings settings;
    settings.Host = "localhost";
    settings.Port = 9;  // nothing listens: a refusal here would be the network's, not ours
    struct Case {
        const char* name;
        Engine::SmtpSettings settings;
        Engine::MailMessage message;
        const char* reason;
    };
    // Applies one change to a valid message, so each message case has a single thing wrong.
    auto with = [](auto change) {
        Engine::MailMessage message = Message();
        change(message);
        return message;
    };
    Engine::SmtpSettings badHost = settings;
    // CR LF ends an SMTP command, so the text after it would read as a command of its own.
    badHost.Host = "smtp.test\r\nRCPT TO:<x@y>";
    Engine::SmtpSettings badPort = settings;
    badPort.Port = 70000;
    const Case cases[] = {
        {"a host with a line break", badHost, Message(), "host"},
        {"a port out of range", badPort, Message(), "port"},
        {"a recipient with a line break", settings,
         with([](Engine::MailMessage& m) { m.To = {"a@b.test\r\nDATA"}; }), "recipient"},
        {"no recipient", settings, with([](Engine::MailMessage& m) { m.To.clear(); }), "recipient"},
        {"a sender in brackets", settings,
         with([](Engine::MailMessage& m) { m.From = "<a@b.test>"; }), "sender"},
        {"a missing attachment", settings,
         with([](Engine::MailMessage& m) { m.Attachments = {"/nonexistent/Log.txt"}; }),
         "attachment"},
    };
    for (const Case& c : cases) {
        const std::string error = Engine::SendMail(c.settings, c.message);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
