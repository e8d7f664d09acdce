/*
 * Reads mail settings from a JSON file and sends mail on background threads with them. Resolve
 * finds the file through the environment and FromFile checks it field by field; the result takes
 * effect once it is passed to Configure. SendEmail copies the settings into a job, so the job
 * needs no shared state while it runs. Success travels back through Loom to the main thread, and
 * WaitForSends lets a caller wait for the jobs.
 */
#include "framework/services/UtilityMail.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/Background.hpp"
#include "engine/net/SmtpMail.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/Loom.hpp"

namespace QuorvelFramework::Runtime {

namespace {

// Guards both the settings and the list of sends, which callers on different threads may touch.
std::mutex s_Lock;
std::optional<MailSettings> s_Settings;
std::vector<std::future<void>> s_Sends;

// Forgets the sends that have ended; the lock is held.
void Reap() {
    // A wait of zero seconds only polls, so sends still running are kept and the caller is not
    // held up.
    std::erase_if(s_Sends, [](const std::future<void>& send) {
        return send.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

}  // namespace

std::optional<MailSettings> MailSettings::Resolve(std::string& reason) {
    const char* file = std::getenv(std::string(EnvironmentVariable).c_str());
    // An unset variable and an empty one are treated alike.
    if (file == nullptr || file[0] == '\0') {
        reason = std::string(EnvironmentVariable) + " names no mail settings file";
        return std::nullopt;
    }
    return FromFile(file, reason);
}

std::optional<MailSettings> MailSettings::FromFile(const std::filesystem::path& file,
                                                   std::string& reason) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        reason = "the mail settings file " + file.string() + " cannot be read";
        return std::nullopt;
    }
    // The parser's message could quote the file, password included; it is not passed on.
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    // Parsing runs with exceptions off, so malformed text yields a discarded value, which is no
    // object either. Bad syntax and a top-level list therefore end in the same reason.
    if (!json.is_object()) {
        reason = "the mail settings file " + file.string() + " is not a JSON object";
        return std::nullopt;
    }
    MailSettings settings;
    // Copies one text field. An optional field may be absent, leaving the output as it was, or
    // empty, but it must still be a string: "CaFile": "" passes, while "CaFile": 5 and "Host": ""
    // fail.
    const auto text = [&](const char* key, std::string& out, bool required) {
        const auto it = json.find(key);
        if (it == json.end() && !required) {
            return true;
        }
        if (it == json.end() || !it->is_string() || (required && it->get<std::string>().empty())) {
            reason = "the mail settings file " + file.string() + " needs the text \"" + key + "\"";
            return false;
        }
        out = it->get<std::string>();
        return true;
    };
    std::string caFile;
    if (!text("Host", settings.Host, true) || !text("Sender", settings.Sender, true) ||
        !text("Password", settings.Password, true) || !text("CaFile", caFile, false)) {
        return std::nullopt;
    }
    settings.CaFile = caFile;
    if (const auto port = json.find("Port"); port != json.end()) {
        // The range is tested before the conversion to int, so an oversized number is refused
        // instead of being cut down. A quoted "587" or 587.0 is refused as well; without a Port
        // the default of 587 stands.
        if (!port->is_number_integer() || *port < 1 || *port > 65535) {
            reason = "the mail settings file " + file.string() + " needs a \"Port\" of 1 to 65535";
            return std::nullopt;
        }
        settings.Port = port->get<int>();
    }
    const auto recipients = json.find("Recipients");
    if (recipients == json.end() || !recipients->is_array() || recipients->empty()) {
        reason = "the mail settings file " + file.string() + " needs a list \"Recipients\"";
        return std::nullopt;
    }
    for (const nlohmann::json& recipient : *recipients) {
        // One bad entry rejects the whole file, so mail never goes to just part of the configured
        // list.
        if (!recipient.is_string() || recipient.get<std::string>().empty()) {
            reason = "the mail settings file " + file.string() +
                     " needs mailboxes as texts in \"Recipients\"";
            return std::nullopt;
        }
        settings.Recipients.push_back(recipient.get<std::string>());
    }
    return settings;
}

namespace Utility {

void Mail::Configure(std::optional<MailSettings> settings) {
    const std::lock_guard lock(s_Lock);
    // Affects later sends only; those already begun work on their own copies.
    s_Settings = std::move(settings);
}

bool Mail::Configured() {
    const std::lock_guard lock(s_Lock);
    return s_Settings.has_value();
}

void Mail::SendEmail(std::string_view subject, std::vector<std::filesystem::path> filePath,
                     std::string_view body, std::function<void()> callback) {
    const std::lock_guard lock(s_Lock);
    if (!s_Settings) {
        Log::Error("Mail is not set up; nothing was sent.");
        return;
    }
    Engine::SmtpSettings server;
    server.Host = s_Settings->Host;
    server.Port = s_Settings->Port;
    server.User = s_Settings->Sender;
    server.Password = s_Settings->Password;
    server.CaFile = s_Settings->CaFile;
    // The subject and body are copied because the views may no longer be valid when the background
    // thread reads them.
    Engine::MailMessage message{s_Settings->Sender, s_Settings->Recipients, std::string(subject),
                                std::string(body), std::move(filePath)};
    // Dropping ended sends before adding one keeps the list from growing with every mail.
    Reap();
    s_Sends.push_back(
        Engine::RunInBackground([server = std::move(server), message = std::move(message),
                                 callback = std::move(callback)]() mutable {
            // An empty text means success. On failure the callback is dropped and the error is
            // logged from the background thread.
            const std::string error = Engine::SendMail(server, message);
            if (!error.empty()) {
                Log::Error("The mail \"{0}\" was not sent: {1}", message.Subject, error);
                return;
            }
            // The callback is moved on to the main thread, which is why the enclosing lambda is
            // mutable.
            Loom::QueueOnMainThread([callback = std::move(callback)] {
                Log::Info("success");
                if (callback) {
                    callback();
                }
            });
        }));
}

void Mail::SendEmail(std::string_view subject, std::string_view body,
                     std::function<void()> callback) {
    SendEmail(subject, {}, body, std::move(callback));
}

void Mail::WaitForSends() {
    std::vector<std::future<void>> sends;
    {
        const std::lock_guard lock(s_Lock);
        // Taking the list under the lock and waiting outside it lets other threads go on sending
        // meanwhile. Sends begun after the swap are not waited for, and a finished send may still
        // have its callback queued on the main thread.
        sends.swap(s_Sends);
    }
    for (std::future<void>& send : sends) {
        send.wait();
    }
}

}  // namespace Utility

}  // namespace QuorvelFramework::Runtime
