#include "server/core/HttpListener.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "engine/core/Log.hpp"

namespace SkardenServer {

namespace {

using Clock = std::chrono::steady_clock;

// A header larger than this is not waited for: what arrived is handed on and refused.
constexpr std::size_t MaxHeaderBytes = 64 * 1024;
// How long a closing connection is read and discarded, so the client gets the answer instead
// of a reset when it is still sending.
constexpr std::chrono::milliseconds LingerTime{2000};

// The library's request handling (parsing, routing, answering), fed from memory.
class RequestEngine : public httplib::Server {
  public:
    using httplib::Server::process_request;
};

// One request that has fully arrived, read by the engine, and the answer it writes.
class MemoryStream final : public httplib::Stream {
  public:
    MemoryStream(std::string_view request, int socket, const std::string& ip, int port)
        : m_Request(request), m_Socket(socket), m_Ip(ip), m_Port(port) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const std::size_t count = std::min(size, m_Request.size());
        std::memcpy(ptr, m_Request.data(), count);
        m_Request.remove_prefix(count);
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char* ptr, size_t size) override {
        m_Answer.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = m_Ip;
        port = m_Port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip.clear();
        port = 0;
    }
    socket_t socket() const override { return m_Socket; }

    std::string TakeAnswer() { return std::move(m_Answer); }

  private:
    std::string_view m_Request;
    int m_Socket;
    const std::string& m_Ip;
    int m_Port;
    std::string m_Answer;
};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char x, char y) { return Lower(x) == Lower(y); }) != text.end();
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Where one request ends in the bytes received, found from its header alone.
struct Framing {
    std::size_t headerBytes = 0;  // request line and headers with the blank line
    std::size_t bodyBytes = 0;    // body to wait for
    bool closeAfter = false;      // the connection cannot carry a further request
    bool expectContinue = false;  // the client waits for "100 Continue" before its body
    std::size_t expectLine = 0;   // where the Expect line starts, and its length
    std::size_t expectLength = 0;
};

// The framing of the request at the start of the bytes, or nothing while its header is still
// incomplete. A body that cannot be framed safely (no length, two lengths, too long) is not
// waited for: the header goes on alone, the routes refuse it and the connection closes.
std::optional<Framing> FrameRequest(std::string_view bytes, std::size_t maxBody) {
    const std::size_t crlf = bytes.find("\r\n\r\n");
    const std::size_t lf = bytes.find("\n\n");
    const std::size_t end = std::min(crlf == std::string_view::npos ? crlf : crlf + 4,
                                     lf == std::string_view::npos ? lf : lf + 2);
    if (end == std::string_view::npos) {
        if (bytes.size() > MaxHeaderBytes) {
            return Framing{bytes.size(), 0, true};
        }
        return std::nullopt;
    }
    Framing framing;
    framing.headerBytes = end;
    const std::string_view header = bytes.substr(0, end);
    std::size_t lineStart = header.find('\n') + 1;
    const std::string_view requestLine = Trim(header.substr(0, lineStart - 1));
    bool oldVersion = requestLine.ends_with("HTTP/1.0");
    bool keepAlive = false;
    int lengths = 0;
    bool unframed = false;
    std::uint64_t length = 0;
    while (lineStart < header.size()) {
        const std::size_t lineEnd = std::min(header.find('\n', lineStart), header.size());
        const std::string_view line = header.substr(lineStart, lineEnd - lineStart);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view name = Trim(line.substr(0, colon));
            const std::string_view value = Trim(line.substr(colon + 1));
            if (EqualsNoCase(name, "content-length")) {
                ++lengths;
                const auto parsed =
                    std::from_chars(value.data(), value.data() + value.size(), length);
                unframed |= value.empty() || parsed.ec != std::errc() ||
                            parsed.ptr != value.data() + value.size();
            } else if (EqualsNoCase(name, "transfer-encoding")) {
                unframed = true;
            } else if (EqualsNoCase(name, "connection")) {
                framing.closeAfter |= ContainsNoCase(value, "close");
                keepAlive |= ContainsNoCase(value, "keep-alive");
            } else if (EqualsNoCase(name, "expect") && EqualsNoCase(value, "100-continue")) {
                framing.expectContinue = true;
                framing.expectLine = lineStart;
                framing.expectLength = lineEnd + 1 - lineStart;
            }
        }
        lineStart = lineEnd + 1;
    }
    framing.closeAfter |= oldVersion && !keepAlive;
    if (unframed || lengths > 1 || length > maxBody) {
        framing.closeAfter = true;
        framing.expectContinue = false;
        return framing;
    }
    framing.bodyBytes = static_cast<std::size_t>(length);
    return framing;
}

// Whether the answer's header tells the client the connection closes.
bool AnswerCloses(std::string_view answer) {
    const std::string_view header = answer.substr(0, answer.find("\r\n\r\n"));
    return ContainsNoCase(header, "\r\nConnection: close");
}

std::string PlainAnswer(int status, std::string_view reason, std::string_view text) {
    const std::string body = std::string(text) + "\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string Seconds(std::chrono::milliseconds duration) {
    const auto tenths = duration.count() / 100;
    return std::to_string(tenths / 10) +
           (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

}  // namespace

class HttpListener::Impl {
  public:
    Impl(std::string name, std::vector<Route> routes, std::size_t maxBody, HttpLimits limits)
        : m_Name(std::move(name)), m_MaxBody(maxBody), m_Limits(limits) {
        MountRoutes(m_Engine, m_Name, std::move(routes), maxBody);
        // Only what the engine writes into its answers; the event loop enforces both.
        m_Engine.set_keep_alive_max_count(m_Limits.keepAliveRequests);
        m_Engine.set_keep_alive_timeout(std::max<time_t>(
            1, std::chrono::duration_cast<std::chrono::seconds>(m_Limits.keepAliveIdle).count()));
    }
    ~Impl() { Stop(); }

    void Start(const ListenAddress& address) {
        const std::string where = address.host + ":" + std::to_string(address.port);
        m_ListenFd = OpenListener(address);
        if (m_ListenFd < 0) {
            throw std::runtime_error(m_Name + ": cannot listen on " + where);
        }
        m_EpollFd = ::epoll_create1(EPOLL_CLOEXEC);
        m_WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_EpollFd < 0 || m_WakeFd < 0) {
            CloseAll();
            throw std::runtime_error(m_Name + ": cannot start its event loop");
        }
        Watch(ListenId, m_ListenFd, EPOLLIN, EPOLL_CTL_ADD);
        Watch(WakeId, m_WakeFd, EPOLLIN, EPOLL_CTL_ADD);
        const std::size_t workers = std::max<std::size_t>(1, m_Limits.workers);
        // Named for top -H and debuggers: "game-events", "game-work" and so on.
        const std::string prefix = m_Name.substr(0, m_Name.find(' '));
        for (std::size_t i = 0; i < workers; ++i) {
            m_Workers.emplace_back([this, prefix] {
                ::pthread_setname_np(::pthread_self(), (prefix + "-work").substr(0, 15).c_str());
                Work();
            });
        }
        m_Loop = std::thread([this, prefix] {
            ::pthread_setname_np(::pthread_self(), (prefix + "-events").substr(0, 15).c_str());
            Loop();
        });
        Engine::Log::Info(m_Name + " listening on " + address.host + ":" + std::to_string(m_Port));
    }

    void Stop() {
        if (!m_Loop.joinable()) {
            return;
        }
        m_Stopping = true;
        Wake();
        m_Loop.join();
        CloseAll();
    }

    int Port() const { return m_Port; }

  private:
    enum class State { Header, Body, Working, Writing, Lingering };

    struct Connection {
        int fd = -1;
        std::string address;
        int port = 0;
        State state = State::Header;
        bool idle = false;  // waiting for a further request, nothing of it received yet
        bool peerDone = false;
        bool continueSent = false;
        std::string input;
        std::string output;
        std::size_t written = 0;
        bool closeAfterAnswer = false;
        std::size_t served = 0;
        Framing framing;
        Clock::time_point deadline;
    };

    struct Job {
        std::uint64_t id = 0;
        std::string request;
        bool close = false;
        int fd = -1;
        std::string address;
        int port = 0;
    };

    struct Done {
        std::uint64_t id = 0;
        std::string answer;
        bool close = false;
    };

    static constexpr std::uint64_t ListenId = 0;
    static constexpr std::uint64_t WakeId = 1;

    int OpenListener(const ListenAddress& address) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string port = std::to_string(address.port);
        if (::getaddrinfo(address.host.empty() ? nullptr : address.host.c_str(), port.c_str(),
                          &hints, &found) != 0) {
            return -1;
        }
        int fd = -1;
        for (addrinfo* candidate = found; candidate != nullptr && fd < 0;
             candidate = candidate->ai_next) {
            fd = ::socket(candidate->ai_family,
                          candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          candidate->ai_protocol);
            if (fd < 0) {
                continue;
            }
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0 ||
                ::listen(fd, m_Limits.listenBacklog) != 0) {
                ::close(fd);
                fd = -1;
            }
        }
        ::freeaddrinfo(found);
        if (fd >= 0) {
            sockaddr_storage bound{};
            socklen_t size = sizeof bound;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
            m_Port = bound.ss_family == AF_INET6
                         ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                         : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        }
        return fd;
    }

    void CloseAll() {
        for (int* fd : {&m_ListenFd, &m_EpollFd, &m_WakeFd}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    void Watch(std::uint64_t id, int fd, std::uint32_t events, int operation) {
        epoll_event event{};
        event.events = events;
        event.data.u64 = id;
        ::epoll_ctl(m_EpollFd, operation, fd, &event);
    }

    void Wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_WakeFd, &one, sizeof one);
    }

    // ---- workers ----

    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_JobMutex);
                m_JobReady.wait(lock, [&] { return m_JobsClosed || !m_Jobs.empty(); });
                if (m_Jobs.empty()) {
                    return;
                }
                job = std::move(m_Jobs.front());
                m_Jobs.pop_front();
            }
            MemoryStream stream(job.request, job.fd, job.address, job.port);
            bool closed = false;
            const ClientScope client(job.address);
            const bool answered = m_Engine.process_request(stream, job.close, closed, nullptr);
            Done done{job.id, stream.TakeAnswer(), job.close || closed || !answered};
            done.close = done.close || done.answer.empty() || AnswerCloses(done.answer);
            {
                std::lock_guard lock(m_DoneMutex);
                m_Done.push_back(std::move(done));
            }
            Wake();
        }
    }

    void CloseJobs() {
        {
            std::lock_guard lock(m_JobMutex);
            m_JobsClosed = true;
        }
        m_JobReady.notify_all();
        for (std::thread& worker : m_Workers) {
            worker.join();
        }
        m_Workers.clear();
    }

    // ---- the event loop ----

    void Loop() {
        std::vector<epoll_event> events(256);
        Clock::time_point nextSweep = Clock::now();
        while (!m_Stopping) {
            const int count =
                ::epoll_wait(m_EpollFd, events.data(), static_cast<int>(events.size()), 100);
            for (int i = 0; i < count; ++i) {
                const std::uint64_t id = events[static_cast<std::size_t>(i)].data.u64;
                const std::uint32_t what = events[static_cast<std::size_t>(i)].events;
                if (id == ListenId) {
                    Accept();
                } else if (id == WakeId) {
                    std::uint64_t value = 0;
                    [[maybe_unused]] const ssize_t read = ::read(m_WakeFd, &value, sizeof value);
                    TakeFinished();
                } else {
                    Ready(id, what);
                }
            }
            if (const Clock::time_point now = Clock::now(); now >= nextSweep) {
                Sweep(now);
                nextSweep = now + std::chrono::milliseconds(100);
            }
        }
        ::close(m_ListenFd);
        m_ListenFd = -1;
        CloseJobs();
        TakeFinished();  // what the workers finished goes out if the socket takes it at once
        for (auto& [id, connection] : m_Connections) {
            ::close(connection.fd);
        }
        m_Connections.clear();
        m_PerAddress.clear();
    }

    void Accept() {
        for (;;) {
            sockaddr_storage peer{};
            socklen_t size = sizeof peer;
            const int fd = ::accept4(m_ListenFd, reinterpret_cast<sockaddr*>(&peer), &size,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) {
                    continue;
                }
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    // Out of descriptors or memory: refuse for now, the backlog keeps the rest.
                    LogRefusal("cannot accept a connection: " + std::string(std::strerror(errno)));
                }
                return;
            }
            char text[INET6_ADDRSTRLEN] = "";
            int port = 0;
            if (peer.ss_family == AF_INET6) {
                const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&peer);
                ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
                port = ntohs(v6->sin6_port);
            } else {
                const auto* v4 = reinterpret_cast<const sockaddr_in*>(&peer);
                ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
                port = ntohs(v4->sin_port);
            }
            const std::string address = text;
            std::size_t& fromAddress = m_PerAddress[address];
            if (m_Connections.size() >= m_Limits.maxConnections ||
                fromAddress >= m_Limits.connectionsPerAddress) {
                const bool perAddress = fromAddress >= m_Limits.connectionsPerAddress;
                if (fromAddress == 0) {
                    m_PerAddress.erase(address);
                }
                LogRefusal("connection from " + address + " refused: " +
                           (perAddress
                                ? "more than " + std::to_string(m_Limits.connectionsPerAddress) +
                                      " connections from this address"
                                : "more than " + std::to_string(m_Limits.maxConnections) +
                                      " connections"));
                const std::string answer =
                    PlainAnswer(503, "Service Unavailable", "too many connections");
                [[maybe_unused]] const ssize_t sent =
                    ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                ::close(fd);
                continue;
            }
            ++fromAddress;
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            const std::uint64_t id = m_NextId++;
            Connection& connection = m_Connections[id];
            connection.fd = fd;
            connection.address = address;
            connection.port = port;
            connection.deadline = Clock::now() + m_Limits.headerDeadline;
            Watch(id, fd, EPOLLIN, EPOLL_CTL_ADD);
        }
    }

    // Refusals come in floods when someone tries to exhaust the server: one line a second.
    void LogRefusal(const std::string& what) {
        const Clock::time_point now = Clock::now();
        ++m_Refused;
        if (now < m_NextRefusalLog) {
            return;
        }
        const std::string more =
            m_Refused > 1 ? " (" + std::to_string(m_Refused - 1) + " more refused before)" : "";
        Engine::Log::Warning(m_Name + ": " + what + more);
        m_Refused = 0;
        m_NextRefusalLog = now + std::chrono::seconds(1);
    }

    void Ready(std::uint64_t id, std::uint32_t events) {
        const auto found = m_Connections.find(id);
        if (found == m_Connections.end()) {
            return;
        }
        Connection& connection = found->second;
        if (connection.state == State::Writing) {
            if ((events & (EPOLLERR | EPOLLHUP)) != 0) {
                Close(id);
                return;
            }
            Flush(id, connection);
            return;
        }
        if (!Receive(connection)) {
            Close(id);
            return;
        }
        if (connection.state == State::Lingering) {
            if (connection.peerDone) {
                Close(id);
            }
            return;
        }
        Advance(id, connection);
    }

    // Reads what the socket holds; false when the connection broke.
    bool Receive(Connection& connection) {
        char chunk[16 * 1024];
        for (;;) {
            const ssize_t count = ::recv(connection.fd, chunk, sizeof chunk, 0);
            if (count > 0) {
                if (connection.state != State::Lingering) {
                    connection.input.append(chunk, static_cast<std::size_t>(count));
                }
                continue;
            }
            if (count == 0) {
                connection.peerDone = true;
                return true;
            }
            if (errno == EINTR) {
                continue;
            }
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }

    // Moves a reading connection on as far as the bytes received allow.
    void Advance(std::uint64_t id, Connection& connection) {
        if (connection.state == State::Header) {
            if (connection.input.empty()) {
                if (connection.peerDone) {
                    Close(id);
                }
                return;
            }
            if (connection.idle) {
                connection.idle = false;
                connection.deadline = Clock::now() + m_Limits.headerDeadline;
            }
            const std::optional<Framing> framing = FrameRequest(connection.input, m_MaxBody);
            if (!framing) {
                if (connection.peerDone) {
                    Close(id);
                }
                return;
            }
            connection.framing = *framing;
            connection.state = State::Body;
            connection.deadline = Clock::now() + m_Limits.bodyDeadline;
        }
        const Framing& framing = connection.framing;
        const std::size_t total = framing.headerBytes + framing.bodyBytes;
        if (connection.input.size() < total) {
            if (connection.peerDone) {
                Close(id);
                return;
            }
            if (framing.expectContinue && !connection.continueSent) {
                connection.continueSent = true;
                const std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
                [[maybe_unused]] const ssize_t sent = ::send(
                    connection.fd, proceed.data(), proceed.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            return;
        }
        Job job;
        job.id = id;
        job.request = connection.input.substr(0, total);
        connection.input.erase(0, total);
        if (framing.expectContinue) {
            // Answered here already; the engine would answer it again.
            job.request.erase(framing.expectLine, framing.expectLength);
        }
        job.close = framing.closeAfter || connection.peerDone ||
                    connection.served + 1 >= m_Limits.keepAliveRequests;
        job.fd = connection.fd;
        job.address = connection.address;
        job.port = connection.port;
        connection.state = State::Working;
        connection.continueSent = false;
        // Out of the poll set while a worker has it: nothing is read meanwhile.
        ::epoll_ctl(m_EpollFd, EPOLL_CTL_DEL, connection.fd, nullptr);
        {
            std::lock_guard lock(m_JobMutex);
            m_Jobs.push_back(std::move(job));
        }
        m_JobReady.notify_one();
    }

    void TakeFinished() {
        std::deque<Done> done;
        {
            std::lock_guard lock(m_DoneMutex);
            done.swap(m_Done);
        }
        for (Done& finished : done) {
            const auto found = m_Connections.find(finished.id);
            if (found == m_Connections.end()) {
                continue;
            }
            Connection& connection = found->second;
            connection.output = std::move(finished.answer);
            connection.written = 0;
            connection.closeAfterAnswer = finished.close;
            connection.state = State::Writing;
            connection.deadline = Clock::now() + m_Limits.writeDeadline;
            Watch(finished.id, connection.fd, EPOLLOUT, EPOLL_CTL_ADD);
            Flush(finished.id, connection);
        }
    }

    void Flush(std::uint64_t id, Connection& connection) {
        while (connection.written < connection.output.size()) {
            const ssize_t sent =
                ::send(connection.fd, connection.output.data() + connection.written,
                       connection.output.size() - connection.written, MSG_NOSIGNAL);
            if (sent > 0) {
                connection.written += static_cast<std::size_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;  // the poll says when it takes more
            }
            Close(id);
            return;
        }
        connection.output.clear();
        ++connection.served;
        if (connection.closeAfterAnswer) {
            // Half-close and read what the client still sends for a moment, so it reads the
            // answer instead of a reset.
            ::shutdown(connection.fd, SHUT_WR);
            connection.state = State::Lingering;
            connection.input.clear();
            connection.deadline = Clock::now() + LingerTime;
            Watch(id, connection.fd, EPOLLIN, EPOLL_CTL_MOD);
            return;
        }
        connection.state = State::Header;
        connection.idle = connection.input.empty();
        connection.deadline =
            Clock::now() + (connection.idle ? m_Limits.keepAliveIdle : m_Limits.headerDeadline);
        Watch(id, connection.fd, EPOLLIN, EPOLL_CTL_MOD);
        Advance(id, connection);  // a pipelined request may be here already
    }

    void Sweep(Clock::time_point now) {
        std::vector<std::uint64_t> expired;
        for (const auto& [id, connection] : m_Connections) {
            if (connection.state != State::Working && now >= connection.deadline) {
                expired.push_back(id);
            }
        }
        for (std::uint64_t id : expired) {
            Connection& connection = m_Connections.at(id);
            const bool partRequest = (connection.state == State::Header && !connection.idle &&
                                      !connection.input.empty()) ||
                                     connection.state == State::Body;
            if (partRequest) {
                const std::chrono::milliseconds limit = connection.state == State::Header
                                                            ? m_Limits.headerDeadline
                                                            : m_Limits.bodyDeadline;
                const std::string what = connection.state == State::Header ? "header" : "body";
                Engine::Log::Warning(m_Name + ": connection from " + connection.address +
                                     " closed with 408: request " + what + " not complete within " +
                                     Seconds(limit));
                const std::string answer = PlainAnswer(408, "Request Timeout", "request too slow");
                [[maybe_unused]] const ssize_t sent = ::send(
                    connection.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            } else if (connection.state == State::Writing) {
                Engine::Log::Warning(m_Name + ": connection from " + connection.address +
                                     " closed: answer not taken within " +
                                     Seconds(m_Limits.writeDeadline));
            }
            Close(id);
        }
    }

    void Close(std::uint64_t id) {
        const auto found = m_Connections.find(id);
        if (found == m_Connections.end()) {
            return;
        }
        ::close(found->second.fd);  // also leaves the poll set
        const auto counted = m_PerAddress.find(found->second.address);
        if (counted != m_PerAddress.end() && --counted->second == 0) {
            m_PerAddress.erase(counted);
        }
        m_Connections.erase(found);
    }

    std::string m_Name;
    std::size_t m_MaxBody;
    HttpLimits m_Limits;
    RequestEngine m_Engine;
    int m_Port = 0;
    int m_ListenFd = -1;
    int m_EpollFd = -1;
    int m_WakeFd = -1;
    std::atomic<bool> m_Stopping{false};
    std::thread m_Loop;
    std::vector<std::thread> m_Workers;

    // Owned by the loop thread.
    std::unordered_map<std::uint64_t, Connection> m_Connections;
    std::unordered_map<std::string, std::size_t> m_PerAddress;
    std::uint64_t m_NextId = WakeId + 1;
    std::size_t m_Refused = 0;
    Clock::time_point m_NextRefusalLog;

    std::mutex m_JobMutex;
    std::condition_variable m_JobReady;
    std::deque<Job> m_Jobs;
    bool m_JobsClosed = false;

    std::mutex m_DoneMutex;
    std::deque<Done> m_Done;
};

HttpListener::HttpListener(std::string name, std::vector<Route> routes, std::size_t maxBody,
                           HttpLimits limits)
    : m_Impl(std::make_unique<Impl>(std::move(name), std::move(routes), maxBody, limits)) {}

HttpListener::~HttpListener() = default;

void HttpListener::Start(const ListenAddress& address) {
    m_Impl->Start(address);
}

void HttpListener::Stop() {
    m_Impl->Stop();
}

int HttpListener::Port() const {
    return m_Impl->Port();
}

}  // namespace SkardenServer
