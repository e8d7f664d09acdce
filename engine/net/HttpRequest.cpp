/*
 * Holds one exchange and turns its raw answer into the outcome callers read. Finish stores the
 * response, marks the request done and builds m_Error; Succeeded relies on that text being empty
 * for a 2xx status and filled for every other.
 */
#include "engine/net/HttpRequest.hpp"

#include <algorithm>
#include <cctype>

namespace Engine {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The form with both ends also compares lengths, so a name that is only the start of another
    // does not match. A negative char is outside the range tolower accepts, hence the casts.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The first line of an answer's text, short enough for a log line and cut between characters.
std::string Excerpt(std::string_view body) {
    constexpr std::size_t MaxBytes = 120;
    std::string_view line = body.substr(0, body.find_first_of("\r\n"));
    if (line.size() > MaxBytes) {
        // This is the first byte left out. A three-byte character at 119 to 121 has a continuation
        // byte at 120, so end backs up to 119 and the whole character is dropped.
        std::size_t end = MaxBytes;
        // Back up over UTF-8 continuation bytes so no character is cut in half.
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
            --end;
        }
        return std::string(line.substr(0, end)) + "...";
    }
    return std::string(line);
}

}  // namespace

const char* HttpMethodName(HttpMethod method) {
    return method == HttpMethod::Get ? "GET" : "POST";
}

HttpRequest HttpRequest::Get(std::string url) {
    return HttpRequest(HttpMethod::Get, std::move(url), {});
}

HttpRequest HttpRequest::Post(std::string url, HttpForm form) {
    return HttpRequest(HttpMethod::Post, std::move(url), std::move(form));
}

std::optional<std::string_view> HttpRequest::ResponseHeader(std::string_view name) const {
    for (const auto& [headerName, value] : m_Response.headers) {
        if (EqualsIgnoringCase(headerName, name)) {
            // A view into the stored response, valid only while this request lives.
            return value;
        }
    }
    return std::nullopt;
}

void HttpRequest::Finish(HttpResponse response) {
    m_Response = std::move(response);
    m_Done = true;
    if (m_Response.status >= 200 && m_Response.status <= 299) {
        m_Error.clear();
        return;
    }
    // This prefix keeps the error non-empty even when the answer has no text.
    const std::string what = std::string(HttpMethodName(m_Method)) + " " + m_Url + ": ";
    if (m_Response.status == 0) {
        m_Error = what + (m_Response.networkError.empty() ? std::string("no answer")
                                                          : m_Response.networkError);
    } else {
        m_Error = what + "answered " + std::to_string(m_Response.status);
        if (std::string excerpt = Excerpt(m_Response.body); !excerpt.empty()) {
            m_Error += ": " + excerpt;
        }
    }
}

}  // namespace Engine
