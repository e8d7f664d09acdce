/*
 * Sends one mail in a single blocking call. SendMail first checks the settings, mailboxes and
 * attachments, so input it refuses ends with a message before libcurl is started. It then builds
 * the recipient list, the headers and the MIME parts, each owned by a unique_ptr with CurlDeleter,
 * and sets them on one easy handle. Last it performs the transfer and turns a failure into text
 * through Reason; an empty result means success.
 */
#include <curl/curl.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/crypto/Crypto.hpp"
#include "engine/net/SmtpMail.hpp"

namespace Engine {

namespace {

bool CurlReady() {
    // The static runs the global set-up once, even when several threads send their first mail
    // together; a failure is remembered and not tried again.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

// A header value keeps to one line, so that nothing a caller passes can add a header.
bool OneLine(std::string_view text) {
    // Empty text is refused as well, which PlainMailbox and the host check rely on.
    return text.find_first_of("\r\n") == std::string_view::npos && !text.empty();
}

// A mailbox as the envelope and the headers write it; no brackets, spaces or line breaks.
bool PlainMailbox(std::string_view address) {
    // SendMail adds the angle brackets itself and joins recipients with commas, so either one
    // inside a mailbox would change how the header is read.
    return OneLine(address) && address.find_first_of("<> ,\t") == std::string_view::npos &&
           address.find('@') != std::string_view::npos;
}

// A subject of any text, in the encoded form mail headers carry (UTF-8 in Base64).
std::string EncodedSubject(std::string_view subject) {
    std::string oneLine;
    for (const char c : subject) {
        // Each line-break character becomes one space, so CR LF leaves two.
        oneLine += c == '\r' || c == '\n' ? ' ' : c;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(oneLine.data());
    // The charset comes first, then B for Base64: the subject "Hi" becomes "=?UTF-8?B?SGk=?=".
    return "=?UTF-8?B?" + Crypto::Base64Encode(std::span(bytes, oneLine.size())) + "?=";
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The library's reason, with the password taken out should it ever be echoed.
std::string Reason(CURLcode code, const char* detail, const std::string& password) {
    std::string reason = curl_easy_strerror(code);
    // The text above is the general one for the code; detail, when libcurl filled it, tells what
    // happened in this transfer.
    if (detail != nullptr && detail[0] != '\0') {
        reason += ": ";
        reason += detail;
    }
    if (!password.empty()) {
        for (std::size_t at = reason.find(password); at != std::string::npos;
             at = reason.find(password, at)) {
            reason.replace(at, password.size(), "***");
        }
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
        reason.pop_back();
    }
    return reason;
}

}  // namespace

std::string SendMail(const SmtpSettings& settings, const MailMessage& message) {
    // The host is pasted into the URL below, where a "/" would start a path and an "@" would end a
    // login part.
    if (!OneLine(settings.Host) || settings.Host.find_first_of("/@ ") != std::string::npos) {
        return "the mail server's host name is not usable";
    }
    if (settings.Port <= 0 || settings.Port > 65535) {
        return "the mail server's port " + std::to_string(settings.Port) + " is not usable";
    }
    if (!PlainMailbox(message.From)) {
        return "the sender's mailbox is not usable";
    }
    if (message.To.empty()) {
        return "the mail has no recipient";
    }
    for (const std::string& to : message.To) {
        if (!PlainMailbox(to)) {
            return "a recipient's mailbox is not usable";
        }
    }
    // Opened only as a test: libcurl reads the files itself during the transfer, and failing here
    // gives a reason that names the file.
    for (const std::filesystem::path& file : message.Attachments) {
        if (!std::ifstream(file, std::ios::binary)) {
            return "the attachment " + file.string() + " cannot be read";
        }
    }
    if (!CurlReady()) {
        return "the mail library could not be started";
    }
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (curl == nullptr) {
        return "the mail library could not be started";
    }
    CURL* handle = curl.get();
    char detail[CURL_ERROR_SIZE] = {};
    const std::string url = "smtp://" + settings.Host + ":" + std::to_string(settings.Port);
    const std::string from = "<" + message.From + ">";

    std::unique_ptr<curl_slist, CurlDeleter> recipients;
    std::string toHeader = "To: ";
    for (const std::string& to : message.To) {
        // The append returns the head of the same list, so the old pointer is released first;
        // otherwise reset would free nodes the new head still uses.
        recipients.reset(curl_slist_append(recipients.release(), ("<" + to + ">").c_str()));
        // "To: " is 4 characters long, so a longer text already holds a mailbox and needs a comma
        // before the next.
        toHeader += (toHeader.size() > 4 ? ", <" : "<") + to + ">";
    }
    std::unique_ptr<curl_slist, CurlDeleter> headers;
    for (const std::string& header :
         {"From: " + from, toHeader, "Subject: " + EncodedSubject(message.Subject)}) {
        headers.reset(curl_slist_append(headers.release(), header.c_str()));
    }

    const std::unique_ptr<curl_mime, CurlDeleter> mime(curl_mime_init(handle));
    curl_mimepart* body = curl_mime_addpart(mime.get());
    curl_mime_data(body, message.Body.data(), message.Body.size());
    curl_mime_type(body, "text/plain; charset=utf-8");
    curl_mime_encoder(body, "quoted-printable");
    for (const std::filesystem::path& file : message.Attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_filedata(part, file.c_str());
        curl_mime_filename(part, file.filename().c_str());
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }

    const long timeout = static_cast<long>(settings.Timeout.count());
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
    // Keeps libcurl from using signals for its time-outs, which would not suit a call made on a
    // background thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // STARTTLS or nothing: no login or mail crosses an unencrypted connection.
    curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 asks that the certificate match the host name; the option above only checks that its chain
    // leads to a trusted issuer.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.CaFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, settings.CaFile.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_USERNAME, settings.User.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, settings.Password.c_str());
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str());
    // For the two lists and the MIME tree libcurl keeps only the pointers, so their owners must
    // stay alive until curl_easy_perform returns.
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeout);
    // Covers the whole exchange, connecting included, so the connect limit of the same length adds
    // no time on top.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeout);
    const CURLcode result = curl_easy_perform(handle);
    return result == CURLE_OK ? std::string() : Reason(result, detail, settings.Password);
}

}  // namespace Engine
