#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace Engine {

// Where and as whom a mail is sent. The password is a secret: it is only ever handed to the
// mail library, never logged and never part of an error text.
struct SmtpSettings {
    std::string Host;
    int Port = 587;
    std::string User;
    std::string Password;
    // A file of trusted certificates (PEM) instead of the system's, for a private server.
    std::filesystem::path CaFile;
    std::chrono::seconds Timeout{30};
};

// One plain-text mail with files attached under their own names.
struct MailMessage {
    std::string From;
    std::vector<std::string> To;
    std::string Subject;
    std::string Body;
    std::vector<std::filesystem::path> Attachments;
};

// Sends one mail through libcurl's SMTP: the connection is upgraded with STARTTLS (a server
// that offers no TLS is refused before anything is sent), the server's certificate and name are
// checked, and the sender logs in. Blocks until the server has answered or the time-out has
// passed, so callers run it on a background thread. Returns an empty text on success, else one
// line saying why the mail was not sent.
std::string SendMail(const SmtpSettings& settings, const MailMessage& message);

}  // namespace Engine
