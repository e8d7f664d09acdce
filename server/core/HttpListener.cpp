#include "server/core/HttpListener.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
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
// A body larger than this goes to a worker even when its route could answer it quickly: an
// event thread spends microseconds on a request, not the milliseconds a large form takes to
// decode, since every other connection it holds waits meanwhile.
constexpr std::size_t MaxQuickBody = 16 * 1024;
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

// The request's path, from its request line ("POST /getRankInfo HTTP/1.1"), without a query.
std::string_view RequestPath(std::string_view request) {
    const std::size_t start = request.find(' ');
    if (start == std::string_view::npos) {
        return {};
    }
    const std::size_t end = request.find_first_of(" ?\r\n", start + 1);
    return request.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
}

// How many cores this process may run on.
std::size_t UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&cores)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::size_t HttpLimits::EventThreads() const {
    if (eventThreads > 0) {
        return eventThreads;
    }
    return std::clamp<std::size_t>(UsableCores() / 2, 1, 4);
}

class HttpListener::Impl {
  public:
    Impl(std::string name, std::vector<Route> routes, std::size_t maxBody, HttpLimits limits)
        : m_Name(std::move(name)), m_MaxBody(maxBody), m_Limits(limits) {
        for (const Route& route : routes) {
            if (route.quick) {
                m_QuickPaths.push_back(route.path);
            }
        }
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
        for (std::size_t i = 0; i < m_Limits.EventThreads(); ++i) {
            m_Loops.push_back(std::make_unique<EventLoop>(*this));
            if (!m_Loops.back()->Open()) {
                m_Loops.clear();
                ::close(m_ListenFd);
                m_ListenFd = -1;
                throw std::runtime_error(m_Name + ": cannot start its event loop");
            }
        }
        m_Loops.front()->WatchListener(m_ListenFd);
        const std::size_t workers = std::max<std::size_t>(1, m_Limits.workers);
        // Named for top -H and debuggers: "game-events", "game-work" and so on.
        const std::string prefix = m_Name.substr(0, m_Name.find(' '));
        for (std::size_t i = 0; i < workers; ++i) {
            m_Workers.emplace_back([this, prefix] {
                ::pthread_setname_np(::pthread_self(), (prefix + "-work").substr(0, 15).c_str());
                Work();
            });
        }
        for (const std::unique_ptr<EventLoop>& loop : m_Loops) {
            loop->Run((prefix + "-events").substr(0, 15));
        }
        Engine::Log::Info(m_Name + " listening on " + address.host + ":" + std::to_string(m_Port));
    }

    void Stop() {
        if (m_Loops.empty()) {
            return;
        }
        m_Stopping = true;
        for (const std::unique_ptr<EventLoop>& loop : m_Loops) {
            loop->Join();
        }
        ::close(m_ListenFd);
        m_ListenFd = -1;
        {
            // Their answers go to the loops, or their requests to the workers.
            std::unique_lock lock(m_WriteMutex);
            m_WritesEnded.wait(lock, [&] { return m_Writing == 0; });
        }
        CloseJobs();
        for (const std::unique_ptr<EventLoop>& loop : m_Loops) {
            loop->Finish();
        }
        m_Loops.clear();
        m_PerAddress.clear();
    }

    int Port() const { return m_Port; }

  private:
    class EventLoop;

    struct Job {
        EventLoop* loop = nullptr;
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
        PendingWrite after = nullptr;  // a quick answer's write, to run before it goes out
    };

    // A connection accepted by one loop for another to hold.
    struct Arrival {
        int fd = -1;
        std::string address;
        int port = 0;
    };

    // Runs one request that has fully arrived through the routes. With `quick`, only what a
    // route answers without waiting: nothing comes back when the request needs a worker.
    std::optional<Done> Process(std::string_view request, bool close, int fd,
                                const std::string& address, int port, bool quick) {
        MemoryStream stream(request, fd, address, port);
        bool closed = false;
        const ClientScope client(address);
        std::optional<QuickScope> quickScope;
        if (quick) {
            quickScope.emplace();
        }
        const bool answered = m_Engine.process_request(stream, close, closed, nullptr);
        if (quickScope && quickScope->Deferred()) {
            return std::nullopt;
        }
        Done done{0, stream.TakeAnswer(), close || closed || !answered};
        done.close = done.close || done.answer.empty() || AnswerCloses(done.answer);
        if (quickScope) {
            done.after = quickScope->TakeWrite();
        }
        return done;
    }

    bool AnswersQuickly(std::string_view request) const {
        const std::string_view path = RequestPath(request);
        return std::find(m_QuickPaths.begin(), m_QuickPaths.end(), path) != m_QuickPaths.end();
    }

    // Counts a new connection from the address; false when a limit refuses it (and why).
    bool Admit(const std::string& address, std::string& refusal) {
        std::lock_guard lock(m_AddressMutex);
        std::size_t& fromAddress = m_PerAddress[address];
        if (m_Open < m_Limits.maxConnections && fromAddress < m_Limits.connectionsPerAddress) {
            ++fromAddress;
            ++m_Open;
            return true;
        }
        const bool perAddress = fromAddress >= m_Limits.connectionsPerAddress;
        if (fromAddress == 0) {
            m_PerAddress.erase(address);
        }
        refusal = perAddress
                      ? "more than " + std::to_string(m_Limits.connectionsPerAddress) +
                            " connections from this address"
                      : "more than " + std::to_string(m_Limits.maxConnections) + " connections";
        return false;
    }

    void Release(const std::string& address) {
        std::lock_guard lock(m_AddressMutex);
        const auto counted = m_PerAddress.find(address);
        if (counted != m_PerAddress.end() && --counted->second == 0) {
            m_PerAddress.erase(counted);
        }
        --m_Open;
    }

    // The loop that takes the next accepted connection: each in turn.
    EventLoop& NextLoop() { return *m_Loops[m_NextLoop++ % m_Loops.size()]; }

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

    // Runs a quick answer's write: the answer goes to the connection's loop once the write
    // ran, without a thread waiting for it; a failed write sends the request to a worker,
    // whose endpoint runs it again and answers what comes of it.
    void StartWrite(Job job, Done done) {
        struct Held {
            Job job;
            Done done;
        };
        const PendingWrite write = std::move(done.after);
        done.id = job.id;
        auto held = std::make_shared<Held>(Held{std::move(job), std::move(done)});
        {
            std::lock_guard lock(m_WriteMutex);
            ++m_Writing;
        }
        const auto ended = [this, held](std::exception_ptr failure) {
            if (failure) {
                Queue(std::move(held->job));
            } else {
                EventLoop* loop = held->job.loop;
                loop->Finished(std::move(held->done));
            }
            std::lock_guard lock(m_WriteMutex);
            if (--m_Writing == 0) {
                m_WritesEnded.notify_all();
            }
        };
        try {
            write(ended);
        } catch (...) {
            ended(std::current_exception());  // not started: the worker tries it
        }
    }

    // ---- workers ----

    void Queue(Job job) {
        {
            std::lock_guard lock(m_JobMutex);
            m_Jobs.push_back(std::move(job));
        }
        m_JobReady.notify_one();
    }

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
            Done done = *Process(job.request, job.close, job.fd, job.address, job.port, false);
            done.id = job.id;
            job.loop->Finished(std::move(done));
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

    // One event thread with the connections it holds. Only the first loop accepts; it hands
    // every new connection to the loops in turn, so each holds its share and answers it alone.
    class EventLoop {
      public:
        explicit EventLoop(Impl& owner) : m_Owner(owner) {}
        ~EventLoop() {
            for (int* fd : {&m_EpollFd, &m_WakeFd}) {
                if (*fd >= 0) {
                    ::close(*fd);
                }
            }
        }
        EventLoop(const EventLoop&) = delete;
        EventLoop& operator=(const EventLoop&) = delete;

        bool Open() {
            m_EpollFd = ::epoll_create1(EPOLL_CLOEXEC);
            m_WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            if (m_EpollFd < 0 || m_WakeFd < 0) {
                return false;
            }
            Watch(WakeId, m_WakeFd, EPOLLIN, EPOLL_CTL_ADD);
            return true;
        }

        void WatchListener(int fd) { Watch(ListenId, fd, EPOLLIN, EPOLL_CTL_ADD); }

        void Run(const std::string& threadName) {
            m_Thread = std::thread([this, threadName] {
                ::pthread_setname_np(::pthread_self(), threadName.c_str());
                Loop();
            });
        }

        void Join() {
            Wake();
            if (m_Thread.joinable()) {
                m_Thread.join();
            }
        }

        // After the workers ended: what they finished goes out if the socket takes it at
        // once, then every connection closes.
        void Finish() {
            TakeFinished();
            TakeArrivals();
            for (auto& [id, connection] : m_Connections) {
                ::close(connection.fd);
                m_Owner.Release(connection.address);
            }
            m_Connections.clear();
        }

        // From a worker or a store's thread: the answer to a request of this loop's
        // connection.
        void Finished(Done done) {
            bool first = false;
            {
                std::lock_guard lock(m_DoneMutex);
                first = m_Done.empty();
                m_Done.push_back(std::move(done));
            }
            if (first) {
                Wake();  // otherwise the loop is woken already and takes this one too
            }
        }

        // From the accepting loop: a connection this loop holds from now on.
        void Arrive(Arrival arrival) {
            bool first = false;
            {
                std::lock_guard lock(m_ArrivalMutex);
                first = m_Arrivals.empty();
                m_Arrivals.push_back(std::move(arrival));
            }
            if (first) {
                Wake();
            }
        }

      private:
        enum class State { Header, Body, Working, Writing, Lingering };

        struct Connection {
            int fd = -1;
            std::string address;
            int port = 0;
            State state = State::Header;
            std::uint32_t watched = 0;  // the events polled for; 0: not in the poll set
            bool idle = false;          // waiting for a further request, nothing of it received yet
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

        static constexpr std::uint64_t ListenId = 0;
        static constexpr std::uint64_t WakeId = 1;

        void Watch(std::uint64_t id, int fd, std::uint32_t events, int operation) {
            epoll_event event{};
            event.events = events;
            event.data.u64 = id;
            ::epoll_ctl(m_EpollFd, operation, fd, &event);
        }

        // Polls the connection for `events` (0: takes it out of the poll set), with no call
        // when that is already so.
        void WatchFor(std::uint64_t id, Connection& connection, std::uint32_t events) {
            if (connection.watched == events) {
                return;
            }
            if (events == 0) {
                ::epoll_ctl(m_EpollFd, EPOLL_CTL_DEL, connection.fd, nullptr);
            } else {
                Watch(id, connection.fd, events,
                      connection.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD);
            }
            connection.watched = events;
        }

        void Wake() {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_WakeFd, &one, sizeof one);
        }

        void Loop() {
            std::vector<epoll_event> events(256);
            Clock::time_point nextSweep = Clock::now();
            while (!m_Owner.m_Stopping) {
                const int count =
                    ::epoll_wait(m_EpollFd, events.data(), static_cast<int>(events.size()), 100);
                for (int i = 0; i < count; ++i) {
                    const std::uint64_t id = events[static_cast<std::size_t>(i)].data.u64;
                    const std::uint32_t what = events[static_cast<std::size_t>(i)].events;
                    if (id == ListenId) {
                        Accept();
                    } else if (id == WakeId) {
                        std::uint64_t value = 0;
                        [[maybe_unused]] const ssize_t read =
                            ::read(m_WakeFd, &value, sizeof value);
                        TakeArrivals();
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
        }

        void Accept() {
            for (;;) {
                sockaddr_storage peer{};
                socklen_t size = sizeof peer;
                const int fd = ::accept4(m_Owner.m_ListenFd, reinterpret_cast<sockaddr*>(&peer),
                                         &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) {
                        continue;
                    }
                    if (errno != EAGAIN && errno != EWOULDBLOCK) {
                        // Out of descriptors or memory: refuse for now, the backlog keeps the
                        // rest.
                        m_Owner.LogRefusal("cannot accept a connection: " +
                                           std::string(std::strerror(errno)));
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
                std::string address = text;
                std::string refusal;
                if (!m_Owner.Admit(address, refusal)) {
                    m_Owner.LogRefusal("connection from " + address + " refused: " + refusal);
                    const std::string answer =
                        PlainAnswer(503, "Service Unavailable", "too many connections");
                    [[maybe_unused]] const ssize_t sent =
                        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    ::close(fd);
                    continue;
                }
                const int on = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                EventLoop& holder = m_Owner.NextLoop();
                if (&holder == this) {
                    Hold({fd, std::move(address), port});
                } else {
                    holder.Arrive({fd, std::move(address), port});
                }
            }
        }

        void TakeArrivals() {
            std::vector<Arrival> arrivals;
            {
                std::lock_guard lock(m_ArrivalMutex);
                arrivals.swap(m_Arrivals);
            }
            for (Arrival& arrival : arrivals) {
                Hold(std::move(arrival));
            }
        }

        void Hold(Arrival arrival) {
            const std::uint64_t id = m_NextId++;
            Connection& connection = m_Connections[id];
            connection.fd = arrival.fd;
            connection.address = std::move(arrival.address);
            connection.port = arrival.port;
            connection.deadline = Clock::now() + m_Owner.m_Limits.headerDeadline;
            WatchFor(id, connection, EPOLLIN);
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
                } else if (Flush(id, connection)) {
                    Advance(id, connection);
                }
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
                    if (static_cast<std::size_t>(count) < sizeof chunk) {
                        return true;  // the socket is drained; the poll says when more comes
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

        // Moves a reading connection on as far as the bytes received allow: through every
        // request answered here at once, up to one that waits for more bytes or for a worker.
        void Advance(std::uint64_t id, Connection& connection) {
            while (AdvanceOne(id, connection)) {
            }
        }

        // True when a request was answered and the connection may hold the next one.
        bool AdvanceOne(std::uint64_t id, Connection& connection) {
            const HttpLimits& limits = m_Owner.m_Limits;
            if (connection.state == State::Header) {
                if (connection.input.empty()) {
                    if (connection.peerDone) {
                        Close(id);
                    }
                    return false;
                }
                if (connection.idle) {
                    connection.idle = false;
                    connection.deadline = Clock::now() + limits.headerDeadline;
                }
                const std::optional<Framing> framing =
                    FrameRequest(connection.input, m_Owner.m_MaxBody);
                if (!framing) {
                    if (connection.peerDone) {
                        Close(id);
                    }
                    return false;
                }
                connection.framing = *framing;
                connection.state = State::Body;
                connection.deadline = Clock::now() + limits.bodyDeadline;
            }
            const Framing& framing = connection.framing;
            const std::size_t total = framing.headerBytes + framing.bodyBytes;
            if (connection.input.size() < total) {
                if (connection.peerDone) {
                    Close(id);
                    return false;
                }
                if (framing.expectContinue && !connection.continueSent) {
                    connection.continueSent = true;
                    const std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
                    [[maybe_unused]] const ssize_t sent = ::send(
                        connection.fd, proceed.data(), proceed.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                return false;
            }
            const bool close = framing.closeAfter || connection.peerDone ||
                               connection.served + 1 >= limits.keepAliveRequests;
            connection.continueSent = false;
            const std::string_view request = std::string_view(connection.input).substr(0, total);
            std::optional<Done> quick;
            if (!framing.expectContinue && framing.bodyBytes <= MaxQuickBody &&
                m_Owner.AnswersQuickly(request)) {
                // Answered here when its route can without waiting: no hand-over to a worker
                // and back.
                quick = m_Owner.Process(request, close, connection.fd, connection.address,
                                        connection.port, true);
                if (quick && !quick->after) {
                    connection.input.erase(0, total);
                    return Respond(id, connection, std::move(*quick));
                }
            }
            Job job;
            job.loop = this;
            job.id = id;
            job.request = connection.input.substr(0, total);
            connection.input.erase(0, total);
            if (framing.expectContinue) {
                // Answered here already; the engine would answer it again.
                job.request.erase(framing.expectLine, framing.expectLength);
            }
            job.close = close;
            job.fd = connection.fd;
            job.address = connection.address;
            job.port = connection.port;
            connection.state = State::Working;
            // Out of the poll set while a worker or a write has it: nothing is read meanwhile.
            WatchFor(id, connection, 0);
            if (quick) {
                m_Owner.StartWrite(std::move(job), std::move(*quick));
            } else {
                m_Owner.Queue(std::move(job));
            }
            return false;
        }

        void TakeFinished() {
            std::deque<Done> done;
            {
                std::lock_guard lock(m_DoneMutex);
                done.swap(m_Done);
            }
            for (Done& finished : done) {
                const auto found = m_Connections.find(finished.id);
                if (found != m_Connections.end() &&
                    Respond(finished.id, found->second, std::move(finished))) {
                    Advance(finished.id, found->second);
                }
            }
        }

        // Sends the answer; true when it went out whole and the connection waits for its
        // next request (which may be here already).
        bool Respond(std::uint64_t id, Connection& connection, Done answer) {
            connection.output = std::move(answer.answer);
            connection.written = 0;
            connection.closeAfterAnswer = answer.close;
            connection.state = State::Writing;
            connection.deadline = Clock::now() + m_Owner.m_Limits.writeDeadline;
            return Flush(id, connection);
        }

        // Writes what the socket takes of the answer; true as Respond.
        bool Flush(std::uint64_t id, Connection& connection) {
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
                    WatchFor(id, connection, EPOLLOUT);  // the poll says when it takes more
                    return false;
                }
                Close(id);
                return false;
            }
            connection.output.clear();
            ++connection.served;
            if (connection.closeAfterAnswer) {
                // Half-close and read what the client still sends for a moment, so it reads
                // the answer instead of a reset.
                ::shutdown(connection.fd, SHUT_WR);
                connection.state = State::Lingering;
                connection.input.clear();
                connection.deadline = Clock::now() + LingerTime;
                WatchFor(id, connection, EPOLLIN);
                return false;
            }
            connection.state = State::Header;
            connection.idle = connection.input.empty();
            connection.deadline =
                Clock::now() + (connection.idle ? m_Owner.m_Limits.keepAliveIdle
                                                : m_Owner.m_Limits.headerDeadline);
            WatchFor(id, connection, EPOLLIN);
            return true;
        }

        void Sweep(Clock::time_point now) {
            const HttpLimits& limits = m_Owner.m_Limits;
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
                                                                ? limits.headerDeadline
                                                                : limits.bodyDeadline;
                    const std::string what = connection.state == State::Header ? "header" : "body";
                    Engine::Log::Warning(m_Owner.m_Name + ": connection from " +
                                         connection.address + " closed with 408: request " + what +
                                         " not complete within " + Seconds(limit));
                    const std::string answer =
                        PlainAnswer(408, "Request Timeout", "request too slow");
                    [[maybe_unused]] const ssize_t sent = ::send(
                        connection.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                } else if (connection.state == State::Writing) {
                    Engine::Log::Warning(m_Owner.m_Name + ": connection from " +
                                         connection.address + " closed: answer not taken within " +
                                         Seconds(limits.writeDeadline));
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
            m_Owner.Release(found->second.address);
            m_Connections.erase(found);
        }

        Impl& m_Owner;
        int m_EpollFd = -1;
        int m_WakeFd = -1;
        std::thread m_Thread;

        // Owned by the loop's thread.
        std::unordered_map<std::uint64_t, Connection> m_Connections;
        std::uint64_t m_NextId = WakeId + 1;

        std::mutex m_DoneMutex;
        std::deque<Done> m_Done;
        std::mutex m_ArrivalMutex;
        std::vector<Arrival> m_Arrivals;
    };

    std::string m_Name;
    std::size_t m_MaxBody;
    HttpLimits m_Limits;
    RequestEngine m_Engine;
    std::vector<std::string> m_QuickPaths;  // routes answered on the event threads when they can
    int m_Port = 0;
    int m_ListenFd = -1;
    std::atomic<bool> m_Stopping{false};
    std::vector<std::unique_ptr<EventLoop>> m_Loops;
    std::vector<std::thread> m_Workers;

    // Owned by the accepting loop.
    std::size_t m_NextLoop = 0;
    std::size_t m_Refused = 0;
    Clock::time_point m_NextRefusalLog;

    std::mutex m_AddressMutex;
    std::unordered_map<std::string, std::size_t> m_PerAddress;
    std::size_t m_Open = 0;  // connections held by all loops

    // Quick answers' writes under way.
    std::mutex m_WriteMutex;
    std::condition_variable m_WritesEnded;
    std::size_t m_Writing = 0;

    std::mutex m_JobMutex;
    std::condition_variable m_JobReady;
    std::deque<Job> m_Jobs;
    bool m_JobsClosed = false;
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
