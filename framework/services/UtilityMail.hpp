#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QuorvelFramework::Runtime {

// Where feedback mail goes and as whom it is sent: configuration read at run time from the JSON
// file that the environment variable SKARDEN_MAIL_SETTINGS names, never shipped with the game
// and never logged:
//   {"Host": "smtp.example.org", "Port": 587, "Sender": "maker@example.org",
//    "Password": "...", "Recipients": ["a@example.org", "b@example.org"],
//    "CaFile": "/path/to/ca.pem" (optional: trust this certificate file instead of the system's)}
struct MailSettings {
    static constexpr std::string_view EnvironmentVariable = "SKARDEN_MAIL_SETTINGS";

    std::string Host;
    int Port = 587;
    std::string Sender;
    std::string Password;
    std::vector<std::string> Recipients;
    std::filesystem::path CaFile;

    // The settings of the file the environment names; nothing, with the reason (naming the
    // file or the field, never a value), when unset, unreadable or incomplete.
    static std::optional<MailSettings> Resolve(std::string& reason);
    static std::optional<MailSettings> FromFile(const std::filesystem::path& file,
                                                std::string& reason);
};

namespace Utility {

// Mail through the configured SMTP server (STARTTLS, certificate checked, logged in as the
// sender) to the configured recipients. A send runs on a thread of its own and returns at once;
// when it has completed, the main thread's dispatcher (Loom) logs "success" and calls the
// callback. A send that fails is one error line, and the callback is not called.
class Mail {
  public:
    // The settings sends use; none turns mail off.
    static void Configure(std::optional<MailSettings> settings);
    static bool Configured();

    static void SendEmail(std::string_view subject, std::vector<std::filesystem::path> filePath,
                          std::string_view body, std::function<void()> callback);
    static void SendEmail(std::string_view subject, std::string_view body,
                          std::function<void()> callback);

    // Waits until every send begun has ended (tests, and the program before it exits).
    static void WaitForSends();
};

}  // namespace Utility

}  // namespace QuorvelFramework::Runtime
