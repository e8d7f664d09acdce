#include "tests/engine/net/LoopbackServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Testing {

namespace {

// Bound to 127.0.0.1 on a free port; the port is written to `port`.
int BindLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("loopback test server: no socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname then writes the choice back into the
    // same structure.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("loopback test server: cannot bind 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Wait up to 20 ms for the socket to be readable, so a stop request is seen soon.
bool Readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    // A timeout gives 0 and an error -1, and both count as not readable. A closed peer does count,
    // so the recv that follows can report it.
    return ::poll(&entry, 1, 20) > 0;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::string RawRequest::RequestLine() const {
    return head.substr(0, head.find("\r\n"));
}

std::optional<std::string> RawRequest::Header(std::string_view name) const {
    // With the colon included, "Content" cannot match a "Content-Length" line.
    const std::string wanted = Lower(name) + ":";
    std::size_t start = head.find("\r\n");
    // Each round starts at the line end before a header, which also skips the request line. The
    // last header has no line end after it: the search gives npos, the line runs to the end of the
    // head, and the loop stops.
    while (start != std::string::npos && start + 2 < head.size()) {
        start += 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end - start);
        if (Lower(line).starts_with(wanted)) {
            const std::string value = line.substr(wanted.size());
            const std::size_t first = value.find_first_not_of(' ');
            // A header with nothing but spaces gives an empty string, unlike a missing one, which
            // gives no value.
            return first == std::string::npos ? std::string() : value.substr(first);
        }
        start = end;
    }
    return std::nullopt;
}

LoopbackServer::LoopbackServer(Behaviour behaviour, std::string response)
    : m_Behaviour(behaviour), m_Response(std::move(response)) {
    m_Listener = BindLoopback(m_Port);
    // The destructor does not run when a constructor throws, so the socket has to be closed here.
    if (::listen(m_Listener, 16) != 0) {
        ::close(m_Listener);
        throw std::runtime_error("loopback test server: cannot listen");
    }
    // Started last, as Serve uses the listener at once. The socket already listens, so a client
    // may connect as soon as the constructor returns.
    m_Thread = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    // The join must come before the closing: until then the thread may still use the listener and
    // add to m_Held, which has no lock of its own.
    m_Stopping = true;
    m_Thread.join();
    for (int fd : m_Held) {
        ::close(fd);
    }
    ::close(m_Listener);
}

std::vector<RawRequest> LoopbackServer::Requests() const {
    // Returns a copy made under the lock, as the server's thread may be adding a request.
    std::lock_guard lock(m_Mutex);
    return m_Requests;
}

std::string LoopbackServer::Response(int status, std::string_view body,
                                     std::string_view extraHeaders) {
    return "HTTP/1.1 " + std::to_string(status) +
           " Test\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           std::string(extraHeaders) + "\r\n" + std::string(body);
}

void LoopbackServer::Serve() {
    while (!m_Stopping) {
        if (!Readable(m_Listener)) {
            continue;
        }
        const int connection = ::accept(m_Listener, nullptr, nullptr);
        if (connection < 0) {
            continue;
        }
        std::optional<RawRequest> request = Read(connection);
        if (request) {
            // Recorded before the answer goes out, so a test whose request has completed finds it
            // in the list.
            std::lock_guard lock(m_Mutex);
            m_Requests.push_back(std::move(*request));
        }
        if (m_Behaviour == Behaviour::Stall) {
            // Left open and unanswered, so the client waits until its own time limit; the
            // destructor closes it.
            m_Held.push_back(connection);
            continue;
        }
        std::size_t sent = 0;
        while (sent < m_Response.size()) {
            // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that has gone into an error here instead of a signal that would end the test
            // program.
            const ssize_t written = ::send(connection, m_Response.data() + sent,
                                           m_Response.size() - sent, MSG_NOSIGNAL);
            if (written <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(written);
        }
        ::shutdown(connection, SHUT_WR);
        ::close(connection);
    }
}

// Gathers bytes until the head and the announced body are there. Gives nothing when the client
// closes or fails early, or when the server is stopping.
std::optional<RawRequest> LoopbackServer::Read(int connection) {
    std::string data;
    std::size_t headEnd = std::string::npos;
    std::size_t expected = 0;
    char buffer[4096];
    while (!m_Stopping) {
        // The 4 is the blank line after the head: with a head of 100 bytes and a length of 5, the
        // request is whole at 109.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + expected) {
            RawRequest request{data.substr(0, headEnd), data.substr(headEnd + 4, expected)};
            return request;
        }
        if (!Readable(connection)) {
            continue;
        }
        const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            return std::nullopt;
        }
        data.append(buffer, static_cast<std::size_t>(got));
        if (headEnd == std::string::npos) {
            // Searches all the data so far, since the blank line may be split between two reads.
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                RawRequest head{data.substr(0, headEnd), {}};
                // No Content-Length, as with a GET, means no body.
                expected = std::stoul(head.Header("Content-Length").value_or("0"));
            }
        }
    }
    return std::nullopt;
}

int ClosedLoopbackPort() {
    int port = 0;
    ::close(BindLoopback(port));
    return port;
}

}  // namespace Testing
