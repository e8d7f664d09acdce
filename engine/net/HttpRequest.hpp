#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/net/HttpForm.hpp"

namespace Engine {

enum class HttpMethod { Get, Post };

// "GET" or "POST".
const char* HttpMethodName(HttpMethod method);

// Response headers in the order they arrived, names as the server wrote them.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// What a transport hands back for one request.
struct HttpResponse {
    int status = 0;  // 0: no answer arrived
    std::string body;
    HttpHeaders headers;
    // Why no answer arrived (refused, timed out, cancelled); empty when one did.
    std::string networkError;
};

// One request: what to send, and once it has finished, what came back. The client fills in
// the outcome before the completion runs; until then IsDone() is false and the outcome is empty.
class HttpRequest {
  public:
    static HttpRequest Get(std::string url);
    static HttpRequest Post(std::string url, HttpForm form);

    HttpMethod Method() const { return m_Method; }
    const std::string& Url() const { return m_Url; }
    const HttpForm& Form() const { return m_Form; }

    // Longest the whole exchange may take before it ends as a failure; none: the client's
    // default for its kind of request.
    const std::optional<std::chrono::milliseconds>& Timeout() const { return m_Timeout; }
    void SetTimeout(std::chrono::milliseconds timeout) { m_Timeout = timeout; }

    bool IsDone() const { return m_Done; }
    // An answer with a 2xx status arrived.
    bool Succeeded() const { return m_Done && m_Error.empty(); }
    // No answer arrived at all.
    bool IsNetworkError() const { return m_Done && m_Response.status == 0; }
    // The answer's status, 0 without one.
    int StatusCode() const { return m_Response.status; }
    const std::string& Body() const { return m_Response.body; }
    const HttpHeaders& ResponseHeaders() const { return m_Response.headers; }
    // The first response header of that name, compared without regard to case.
    std::optional<std::string_view> ResponseHeader(std::string_view name) const;
    // Empty on success; otherwise the method, the address and what went wrong: the network
    // error, or the status with the start of the answer's text.
    const std::string& Error() const { return m_Error; }

  private:
    friend class HttpClient;

    HttpRequest(HttpMethod method, std::string url, HttpForm form)
        : m_Method(method), m_Url(std::move(url)), m_Form(std::move(form)) {}
    void Finish(HttpResponse response);

    HttpMethod m_Method;
    std::string m_Url;
    HttpForm m_Form;
    std::optional<std::chrono::milliseconds> m_Timeout;
    bool m_Done = false;
    HttpResponse m_Response;
    std::string m_Error;
};

}  // namespace Engine
