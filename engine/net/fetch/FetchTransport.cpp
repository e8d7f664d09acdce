/*
 * Turns each request into an emscripten fetch, and the end of that fetch into an HttpResponse.
 * Start keeps a Transfer in m_Transfers and passes its address along as user data; OnDone gets it
 * back from there, appends the outcome to m_Finished and drops the Transfer. Requests that fail
 * before a fetch is running go straight to m_Finished, so the caller learns of them through Poll
 * as well.
 */
#include "engine/net/fetch/FetchTransport.hpp"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/crypto/Crypto.hpp"

namespace Engine {

// Held through a unique_ptr, so the address the fetch carries as user data stays the same when
// m_Transfers grows or loses other elements.
struct FetchTransport::Transfer {
    FetchTransport* owner = nullptr;
    HttpTransferId id = 0;
    emscripten_fetch_t* fetch = nullptr;
    // The browser reads these while the request runs.
    std::string body;
    std::string contentType;
    // Name and value pointers in turn, closed by a null; the value points into contentType, which
    // must not change once this is filled.
    std::vector<const char*> headers;
};

namespace {

// A multipart/form-data body for a form with files, and the boundary that separates its parts.
std::string MultipartBody(const HttpForm& form, const std::string& boundary) {
    std::string body;
    const auto part = [&](const std::string& disposition, const char* type) {
        // With boundary b, a field a of value 1 becomes the lines --b, Content-Disposition:
        // form-data; name="a", an empty line and 1; the body then closes with --b--.
        body += "--" + boundary + "\r\nContent-Disposition: form-data; " + disposition + "\r\n";
        if (type != nullptr) {
            body += std::string("Content-Type: ") + type + "\r\n";
        }
        body += "\r\n";
    };
    for (const HttpFormField& field : form.Fields()) {
        part("name=\"" + field.name + "\"", nullptr);
        body += field.value + "\r\n";
    }
    for (const HttpFormFile& file : form.Files()) {
        part("name=\"" + file.name + "\"; filename=\"" + file.fileName + "\"",
             "application/octet-stream");
        body += file.contents + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

HttpHeaders ResponseHeaders(emscripten_fetch_t* fetch) {
    HttpHeaders headers;
    const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) {
        return headers;
    }
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    char** unpacked = emscripten_fetch_unpack_response_headers(text.c_str());
    // The unpacked array runs name, value, name, value up to a null; the strings are copied
    // because the array is freed right after the loop.
    for (char** at = unpacked; at != nullptr && at[0] != nullptr && at[1] != nullptr; at += 2) {
        headers.emplace_back(at[0], at[1]);
    }
    emscripten_fetch_free_unpacked_response_headers(unpacked);
    return headers;
}

}  // namespace

FetchTransport::~FetchTransport() {
    for (auto& transfer : m_Transfers) {
        if (transfer->fetch != nullptr) {
            emscripten_fetch_close(transfer->fetch);
        }
    }
}

void FetchTransport::Start(HttpTransferId id, const HttpRequest& request,
                           std::chrono::milliseconds timeout) {
    const std::string& url = request.Url();
    // The address is a setting; it must not reach other schemes.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        m_Finished.emplace_back(
            id, HttpResponse{0, {}, {}, "only http and https addresses are fetched: " + url});
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->owner = this;
    transfer->id = id;
    emscripten_fetch_attr_t attributes;
    emscripten_fetch_attr_init(&attributes);
    attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // XMLHttpRequest takes a timeout of 0 as no limit, so a zero or negative duration becomes 1
    // ms.
    attributes.timeoutMSecs = static_cast<unsigned long>(std::max<long long>(1, timeout.count()));
    attributes.userData = transfer.get();
    // One handler serves both ends: a 404 arrives through onerror yet has a status, and OnDone
    // tells an answer from a network failure by that status alone.
    attributes.onsuccess = &FetchTransport::OnDone;
    attributes.onerror = &FetchTransport::OnDone;
    const HttpForm& form = request.Form();
    if (request.Method() == HttpMethod::Get) {
        std::strcpy(attributes.requestMethod, "GET");
    } else {
        std::strcpy(attributes.requestMethod, "POST");
        if (form.IsMultipart()) {
            // Random for each form, so that contents are very unlikely to hold the separator; the
            // content type must name the same boundary the body uses.
            const std::string boundary = "skarden-" + Crypto::ToHex(Crypto::RandomBytes(12));
            transfer->body = MultipartBody(form, boundary);
            transfer->contentType = "multipart/form-data; boundary=" + boundary;
        } else {
            transfer->body = form.UrlEncoded();
            transfer->contentType = "application/x-www-form-urlencoded";
        }
        transfer->headers = {"Content-Type", transfer->contentType.c_str(), nullptr};
        attributes.requestHeaders = transfer->headers.data();
        attributes.requestData = transfer->body.data();
        attributes.requestDataSize = transfer->body.size();
    }
    Transfer* started = transfer.get();
    m_Transfers.push_back(std::move(transfer));
    // The callbacks come from the browser's event loop, never from inside this call.
    started->fetch = emscripten_fetch(&attributes, url.c_str());
    if (started->fetch == nullptr) {
        // Nothing was added since the push, so the last element is this transfer.
        m_Transfers.pop_back();
        m_Finished.emplace_back(id, HttpResponse{0, {}, {}, "the browser refused the request"});
    }
}

void FetchTransport::OnDone(emscripten_fetch_t* fetch) {
    auto* transfer = static_cast<Transfer*>(fetch->userData);
    FetchTransport& owner = *transfer->owner;
    HttpResponse response;
    response.status = fetch->status;
    if (fetch->status == 0) {
        // The browser says no more than this (refused, unreachable, timed out, or blocked).
        response.networkError = std::string("the request failed: ") +
                                (fetch->statusText[0] != '\0' ? fetch->statusText : "no answer");
    } else {
        response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
        response.headers = ResponseHeaders(fetch);
    }
    // The response holds copies, as closing the fetch frees its data, and the id is read before
    // the erase destroys the transfer.
    owner.m_Finished.emplace_back(transfer->id, std::move(response));
    emscripten_fetch_close(fetch);
    auto found = std::find_if(owner.m_Transfers.begin(), owner.m_Transfers.end(),
                              [&](const auto& t) { return t.get() == transfer; });
    if (found != owner.m_Transfers.end()) {
        owner.m_Transfers.erase(found);
    }
}

std::vector<std::pair<HttpTransferId, HttpResponse>> FetchTransport::Poll() {
    // Leaves an empty list behind, so each outcome is handed out once.
    return std::exchange(m_Finished, {});
}

std::unique_ptr<HttpTransport> CreateFetchTransport() {
    return std::make_unique<FetchTransport>();
}

}  // namespace Engine
