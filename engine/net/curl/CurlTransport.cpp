#include "engine/net/curl/CurlTransport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace Engine {

namespace {

bool GlobalInit() {
    // Once per process; libcurl's own global state is never torn down while the game runs.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

CURLM* Multi(void* multi) {
    return static_cast<CURLM*>(multi);
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

// One request under way, and afterwards the same storage kept for the next: the easy handle
// (which keeps its options and is handed the multi handle's connections), its header list,
// the body and the answer as it comes in, so that a request repeated takes what libcurl
// itself needs and little more.
struct CurlTransport::Transfer {
    HttpTransferId id = 0;
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    HttpResponse response;
    std::array<char, CURL_ERROR_SIZE> errorText{};

    // Of the answer's headers, how many of `response.headers` the answer has filled.
    std::size_t headerCount = 0;

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        static_cast<Transfer*>(self)->response.body.append(data, size * count);
        return size * count;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            // A new status line: an interim answer (100 Continue) came before this one.
            transfer.headerCount = 0;
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            HttpHeaders& headers = transfer.response.headers;
            if (transfer.headerCount == headers.size()) {
                headers.emplace_back();
            }
            auto& [name, value] = headers[transfer.headerCount++];
            name.assign(Trim(line.substr(0, colon)));
            value.assign(Trim(line.substr(colon + 1)));
        }
        return size * count;
    }
};

CurlTransport::CurlTransport() {
    if (GlobalInit()) {
        m_Multi = curl_multi_init();
    }
}

CurlTransport::~CurlTransport() {
    for (auto& transfer : m_Transfers) {
        curl_multi_remove_handle(Multi(m_Multi), transfer->easy);
        Discard(*transfer);
    }
    for (auto& transfer : m_Idle) {
        Discard(*transfer);
    }
    if (m_Multi != nullptr) {
        curl_multi_cleanup(Multi(m_Multi));
    }
}

void CurlTransport::Fail(HttpTransferId id, std::string reason) {
    m_Failed.emplace_back(id, HttpResponse{0, {}, {}, std::move(reason)});
}

void CurlTransport::Discard(Transfer& transfer) {
    curl_easy_cleanup(transfer.easy);
    curl_mime_free(transfer.mime);
    curl_slist_free_all(transfer.headers);
    transfer.easy = nullptr;
    transfer.mime = nullptr;
    transfer.headers = nullptr;
}

void CurlTransport::Finish(std::vector<std::unique_ptr<Transfer>>::iterator running) {
    Transfer& transfer = **running;
    curl_multi_remove_handle(Multi(m_Multi), transfer.easy);
    // Freeing the form takes it off the handle, which goes back to plain fields.
    curl_mime_free(transfer.mime);
    transfer.mime = nullptr;
    m_Idle.push_back(std::move(*running));
    m_Transfers.erase(running);
}

std::unique_ptr<CurlTransport::Transfer> CurlTransport::TakeTransfer() {
    if (!m_Idle.empty()) {
        std::unique_ptr<Transfer> transfer = std::move(m_Idle.back());
        m_Idle.pop_back();
        return transfer;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr) {
        return nullptr;
    }
    // What every request sets alike, once for the handle.
    CURL* easy = transfer->easy;
    // The address is a setting; it must not reach files or other protocols.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    // Waiting for "100 Continue" before a larger body only adds a round trip (or a second).
    transfer->headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    return transfer;
}

void CurlTransport::Start(HttpTransferId id, const HttpRequest& request,
                          std::chrono::milliseconds timeout) {
    if (m_Multi == nullptr) {
        Fail(id, "libcurl could not be initialised");
        return;
    }
    std::unique_ptr<Transfer> transfer = TakeTransfer();
    if (transfer == nullptr) {
        Fail(id, "libcurl could not make a transfer");
        return;
    }
    transfer->id = id;
    transfer->response.status = 0;
    transfer->response.body.clear();
    transfer->response.networkError.clear();
    transfer->headerCount = 0;
    transfer->errorText[0] = '\0';
    CURL* easy = transfer->easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.Url().c_str());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));

    const HttpForm& form = request.Form();
    if (request.Method() == HttpMethod::Get) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (form.IsMultipart()) {
        transfer->mime = curl_mime_init(easy);
        for (const HttpFormField& field : form.Fields()) {
            curl_mimepart* part = curl_mime_addpart(transfer->mime);
            curl_mime_name(part, field.name.c_str());
            curl_mime_data(part, field.value.data(), field.value.size());
        }
        for (const HttpFormFile& file : form.Files()) {
            curl_mimepart* part = curl_mime_addpart(transfer->mime);
            curl_mime_name(part, file.name.c_str());
            curl_mime_filename(part, file.fileName.c_str());
            curl_mime_type(part, "application/octet-stream");
            curl_mime_data(part, file.contents.data(), file.contents.size());
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, transfer->mime);
    } else {
        // The body stays with the transfer until it ends, so libcurl need not copy it.
        form.UrlEncoded(transfer->body);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(transfer->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->body.c_str());
    }

    if (const CURLMcode added = curl_multi_add_handle(Multi(m_Multi), easy); added != CURLM_OK) {
        Discard(*transfer);
        Fail(id,
             std::string("libcurl could not start the transfer: ") + curl_multi_strerror(added));
        return;
    }
    m_Transfers.push_back(std::move(transfer));
}

std::vector<std::pair<HttpTransferId, HttpResponse>> CurlTransport::Poll() {
    std::vector<std::pair<HttpTransferId, HttpResponse>> finished = std::move(m_Failed);
    m_Failed.clear();
    if (m_Transfers.empty()) {
        return finished;
    }
    int running = 0;
    if (const CURLMcode performed = curl_multi_perform(Multi(m_Multi), &running);
        performed != CURLM_OK) {
        // The multi handle itself is broken: no transfer can go on.
        const std::string reason = std::string("libcurl failed: ") + curl_multi_strerror(performed);
        for (auto& transfer : m_Transfers) {
            curl_multi_remove_handle(Multi(m_Multi), transfer->easy);
            Discard(*transfer);
            finished.emplace_back(transfer->id, HttpResponse{0, {}, {}, reason});
        }
        m_Transfers.clear();
        return finished;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(m_Multi), &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        auto found = std::find_if(m_Transfers.begin(), m_Transfers.end(),
                                  [&](const auto& t) { return t->easy == message->easy_handle; });
        if (found == m_Transfers.end()) {
            continue;
        }
        Transfer& transfer = **found;
        // A copy, sized to what arrived: the transfer's own storage stays for the next request.
        HttpResponse response;
        response.body = transfer.response.body;
        response.headers.assign(
            transfer.response.headers.begin(),
            transfer.response.headers.begin() + static_cast<std::ptrdiff_t>(transfer.headerCount));
        if (const CURLcode result = message->data.result; result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
            response.status = static_cast<int>(status);
        } else {
            response.status = 0;
            response.networkError = curl_easy_strerror(result);
            if (transfer.errorText[0] != '\0') {
                response.networkError += std::string(" (") + transfer.errorText.data() + ")";
            }
        }
        const HttpTransferId id = transfer.id;
        Finish(found);
        finished.emplace_back(id, std::move(response));
    }
    return finished;
}

std::unique_ptr<HttpTransport> CreateCurlTransport() {
    return std::make_unique<CurlTransport>();
}

}  // namespace Engine
