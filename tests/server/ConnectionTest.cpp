/*
 * Drives a real server over loopback sockets to check how it treats connections: broken framing,
 * keep-alive limits, pipelining, slow clients and the cap per address. Each test starts the host
 * with its own limits, sends hand-written bytes through a raw socket and reads until the server
 * closes. An ordinary HTTP client runs beside it to show that normal requests are still answered.
 * Where a refusal should be logged, a log capture is created before the connection that causes it.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/core/ServerHost.hpp"
#include "server/core/SqliteStore.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using namespace std::chrono_literals;

// A client that writes exactly the bytes given, as a slow or hostile client would.
class RawConnection {
  public:
    explicit RawConnection(int port) {
        m_Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port and address go into the structure in network byte order.
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The result is stored because a constructor cannot use the fatal ASSERT macros; tests ask
        // Connected() instead.
        m_Connected = ::connect(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(m_Fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return m_Connected; }

    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the whole test process. A partial write counts as failure.
    bool Send(const std::string& bytes) {
        return ::send(m_Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    // Everything the server sends until it closes the connection or the wait ends.
    std::string ReadUntilClosed(std::chrono::milliseconds wait = 10s) {
        std::string received;
        const auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            // The time left is worked out again before each poll, so the wait bounds the whole
            // read and a server that trickles bytes cannot extend it.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd ready{m_Fd, POLLIN, 0};
            // A timeout returns what has arrived so far, just as a close does, so callers must
            // judge by the text and not by the return alone.
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                return received;
            }
            char chunk[4096];
            const ssize_t count = ::recv(m_Fd, chunk, sizeof chunk, 0);
            // Zero means that the server closed in an orderly way, a negative count is an error
            // such as a reset. Bytes received earlier are kept in both cases.
            if (count <= 0) {
                return received;
            }
            received.append(chunk, static_cast<std::size_t>(count));
        }
    }

  private:
    int m_Fd = -1;
    bool m_Connected = false;
};

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count as well:
    // "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Content-Length must equal the body: "rankType=" is 9 characters and "DistanceRank" is 12,
// together 21. Without a Connection header, HTTP/1.1 keeps the connection open afterwards.
const std::string RankingRequest =
    "POST /getRankInfo HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
    "Content-Length: 21\r\n\r\nrankType=DistanceRank";

// The real server over SQLite with limits small enough to reach in a test.
class ConnectionTest : public ::testing::Test {
  protected:
    void Start(const SkardenServer::HttpLimits& limits) {
        m_Host = std::make_unique<SkardenServer::ServerHost>(
            std::make_unique<SkardenServer::SqliteStore>(m_Folder / "server.sqlite"),
            "connection-test-id-key-0123456789", m_Folder / "uploads", limits);
        // Port 0 lets the system choose free ports, so test runs do not collide; GamePort() then
        // tells which one to connect to.
        m_Host->Start({"127.0.0.1", 0}, {"127.0.0.1", 0});
    }

    // Each call makes a new client and thus a new connection. It returns -1 when no answer came,
    // which no HTTP status can equal.
    int RankingStatus() {
        httplib::Client client("127.0.0.1", m_Host->GamePort());
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        httplib::Result result =
            client.Post("/getRankInfo", httplib::Params{{"rankType", "DistanceRank"}});
        return result ? result->status : -1;
    }

    // Declared before the host, because members are destroyed in reverse order: the server goes
    // first, then the folder with its database.
    Testing::TempDir m_Folder;
    std::unique_ptr<SkardenServer::ServerHost> m_Host;
};

TEST_F(ConnectionTest, MalformedFramingIsRefusedAndLoggedWithTheAddress) {
    Start({});
    // The first case gives two lengths that disagree on whether the body ends after 5 or 21 bytes.
    // The second has a request line of more than 20000 characters.
    const struct {
        const char* what;
        std::string request;
        std::string status;
    } cases[] = {
        {"two lengths",
         "POST /getRankInfo HTTP/1.1\r\nHost: x\r\nContent-Type: "
         "application/x-www-form-urlencoded\r\nContent-Length: 21\r\nContent-Length: 5\r\n\r\n"
         "rankType=DistanceRank",
         "HTTP/1.1 400"},
        {"request line too long",
         "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 414"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the log line of the first cannot satisfy the check of
        // the second.
        Testing::LogCapture log;
        RawConnection connection(m_Host->GamePort());
        ASSERT_TRUE(connection.Connected());
        ASSERT_TRUE(connection.Send(c.request));
        const std::string answer = connection.ReadUntilClosed();
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer.substr(0, 200);
        EXPECT_TRUE(log.Contains("from 127.0.0.1"));
    }
    EXPECT_EQ(RankingStatus(), 200);
}

TEST_F(ConnectionTest, AConnectionCarriesManyRequestsUpToItsLimit) {
    SkardenServer::HttpLimits limits;
    // The same number as the requests sent below. The server then closes by itself after the last
    // answer, and the read does not have to run into its ten-second wait.
    limits.keepAliveRequests = 8;
    Start(limits);
    RawConnection connection(m_Host->GamePort());
    ASSERT_TRUE(connection.Connected());
    std::string pipelined;
    for (int i = 0; i < 8; ++i) {
        pipelined += RankingRequest;
    }
    ASSERT_TRUE(connection.Send(pipelined));
    const std::string answers = connection.ReadUntilClosed();
    EXPECT_EQ(Occurrences(answers, "HTTP/1.1 200"), 8u);
    // Only the last answer says the connection ends, and then it does.
    EXPECT_EQ(Occurrences(answers, "Connection: close"), 1u);
    // The last "Connection: close" must stand after the last status line, which places it in the
    // eighth answer.
    EXPECT_GT(answers.rfind("Connection: close"), answers.rfind("HTTP/1.1 200"));
}

TEST_F(ConnectionTest, PipelinedRequestsAreAnsweredInOrderWhicheverThreadAnswersThem) {
    // Rankings from memory are answered by the event threads, uploads once the store's own
    // thread has run them: the answers still come in the requests' order, and a ranking sees
    // the upload before it.
    SkardenServer::HttpLimits limits;
    // Five requests are sent, so the fifth answer also ends the connection and the read.
    limits.keepAliveRequests = 5;
    Start(limits);
    const auto post = [](const std::string& path, const std::string& body) {
        return "POST " + path +
               " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               "Content-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    const std::string ranking = post("/getRankInfo", "rankType=DistanceRank&id=ANDROID-piped1");
    // The form value is percent-encoded JSON. Its Distance of 777 has to come back as the Score in
    // the rankings that follow.
    const std::string upload = post(
        "/uploadData",
        "uploadData=%7B%22Id%22%3A%22ANDROID-piped1%22%2C%22Name%22%3A%22Piped%22%2C%22Distance"
        "%22%3A777%7D&versionCode=1.0.3");
    const std::string time = "GET /serverTime HTTP/1.1\r\nHost: x\r\n\r\n";
    RawConnection connection(m_Host->GamePort());
    ASSERT_TRUE(connection.Connected());
    ASSERT_TRUE(connection.Send(ranking + upload + ranking + time + ranking));
    const std::string answers = connection.ReadUntilClosed();
    ASSERT_EQ(Occurrences(answers, "HTTP/1.1 200"), 5u) << answers;
    std::vector<std::string> bodies;
    // A blank line ends each header block, and the body runs from there to the next status line,
    // or to the end of the text for the last answer. This works because none of the expected
    // bodies contains a blank line or "HTTP/1.1 ".
    for (std::size_t at = answers.find("\r\n\r\n"); at != std::string::npos;
         at = answers.find("\r\n\r\n", at + 4)) {
        const std::size_t next = answers.find("HTTP/1.1 ", at);
        bodies.push_back(answers.substr(at + 4, next == std::string::npos ? next : next - at - 4));
    }
    ASSERT_EQ(bodies.size(), 5u);
    // Still empty although the upload was already on its way: a ranking must not see a request
    // that came after it.
    EXPECT_EQ(bodies[0], R"({"Id":[],"Name":[],"Score":[]})");
    EXPECT_EQ(bodies[1], "OK");
    EXPECT_EQ(bodies[2], R"({"Id":["ANDROID-piped1"],"Name":["Piped"],"Score":["777"]})");
    EXPECT_GT(std::stoll(bodies[3]), 1'700'000'000);
    EXPECT_EQ(bodies[4], bodies[2]);
}

TEST_F(ConnectionTest, SlowClientsAreCutOffWhileOthersAreAnswered) {
    SkardenServer::HttpLimits limits;
    limits.headerDeadline = 500ms;
    limits.bodyDeadline = 500ms;
    limits.workers = 2;
    Start(limits);
    Testing::LogCapture log;
    // Far more slow clients than worker threads, each stuck inside its header or its body.
    std::vector<std::unique_ptr<RawConnection>> slow;
    // Even clients never finish their header. Odd ones send a whole header that promises 21 body
    // bytes, but only 17 of them.
    for (int i = 0; i < 100; ++i) {
        slow.push_back(std::make_unique<RawConnection>(m_Host->GamePort()));
        ASSERT_TRUE(slow.back()->Connected());
        ASSERT_TRUE(slow.back()->Send(i % 2 == 0
                                          ? "POST /getRankInfo HTTP/1.1\r\nHost: x\r\n"
                                          : RankingRequest.substr(0, RankingRequest.size() - 4)));
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(RankingStatus(), 200);
    }
    for (const auto& connection : slow) {
        // Each slow client must get a 408 before its connection ends, not just a silent close.
        EXPECT_EQ(connection->ReadUntilClosed().rfind("HTTP/1.1 408", 0), 0u);
    }
    EXPECT_TRUE(log.Contains("connection from 127.0.0.1 closed with 408: request header"));
    EXPECT_TRUE(log.Contains("connection from 127.0.0.1 closed with 408: request body"));
}

TEST_F(ConnectionTest, ConnectionsPerAddressAreCapped) {
    SkardenServer::HttpLimits limits;
    limits.connectionsPerAddress = 3;
    Start(limits);
    Testing::LogCapture log;
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(m_Host->GamePort()));
        // An unfinished header keeps the connection open, so all three go on counting against the
        // cap.
        ASSERT_TRUE(held.back()->Send("POST /getRankInfo HTTP/1.1\r\n"));
    }
    // This client sends nothing: the 503 has to come from the connection alone, without any
    // request.
    RawConnection refused(m_Host->GamePort());
    EXPECT_EQ(refused.ReadUntilClosed().rfind("HTTP/1.1 503", 0), 0u);
    EXPECT_TRUE(log.Contains("connection from 127.0.0.1 refused: more than 3 connections"));
    // A freed place is taken again.
    held.pop_back();
    // The server notices the closed socket only some time later, so the request is retried up to
    // 100 times with a pause of 10 ms before each.
    int status = -1;
    for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
        std::this_thread::sleep_for(10ms);
        status = RankingStatus();
    }
    EXPECT_EQ(status, 200);
}

}  // namespace
