#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Testing {

// One request as it arrived on the wire.
struct RawRequest {
    std::string head;  // request line and headers, up to the blank line
    std::string body;

    std::string RequestLine() const;
    // The first header of that name (compared without regard to case), trimmed.
    std::optional<std::string> Header(std::string_view name) const;
};

// A stand-in HTTP server on a free loopback port, for what the real server cannot be made to
// do: it reads each request (head and Content-Length body), records it, and either answers
// with one fixed raw response and closes, or holds the connection open without answering.
class LoopbackServer {
  public:
    enum class Behaviour { Answer, Stall };

    // Answer: every request gets `response`, written as it is. Stall: no request gets anything.
    explicit LoopbackServer(Behaviour behaviour, std::string response = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_Port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port); }
    std::vector<RawRequest> Requests() const;

    // A complete response with a Content-Length and the given extra header lines.
    static std::string Response(int status, std::string_view body,
                                std::string_view extraHeaders = {});

  private:
    void Serve();
    std::optional<RawRequest> Read(int connection);

    Behaviour m_Behaviour;
    std::string m_Response;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    mutable std::mutex m_Mutex;
    std::vector<RawRequest> m_Requests;
    std::vector<int> m_Held;
    std::thread m_Thread;
};

// A loopback port that nothing listens on (bound once, then released).
int ClosedLoopbackPort();

}  // namespace Testing
