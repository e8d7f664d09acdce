// Load generator for skarden-server: starts the server in this process on loopback, sends a
// fixed number of upload and ranking requests over N kept-alive connections (driven by T
// evented client threads), and compares the rates with baselines run in the same process:
//   ranking: the naive queries a plain server would run per request (the top 49 sorted, and the
//            asker's rank counted) over a table without the ranking index and over one with it;
//   upload:  the same upsert straight through SQLite, autocommit, one connection, no flush per
//            commit (the rate SQLite takes upserts at), and redis-benchmark's ZADD at 50 clients;
//   redis ranking: the same Redis commands through hiredis.
// With --slow S, S clients that never finish their header stay connected during the ranking.
//   bench_server_load [--connections N] [--requests M] [--players P] [--slow S] [--workers W]
//                     [--event-threads E] [--client-threads T]
#include <arpa/inet.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"
#include "server/core/GameRoutes.hpp"
#include "server/core/RedisStore.hpp"
#include "server/core/ServerHost.hpp"
#include "server/core/SqliteStatements.hpp"
#include "server/core/Store.hpp"
#include "tests/server/RedisProcess.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Parse fills this once and main hands it unchanged to the baselines and to MeasureServer, so the
// two sides of a row draw on the same player count and load sizes. Connections, requests, players
// and client threads must be at least 1, which Parse enforces: players is a divisor in PlayerFor,
// and connections is the upper bound of the clamp in EventedLoad.
struct Settings {
    int connections = 50;
    int requests = 1000;  // per connection and phase
    int players = 10000;
    int slow = 0;
    int workers = 0;        // 0: the server's default
    int eventThreads = 0;   // 0: the server's default
    int clientThreads = 2;  // threads of the load generator's own
};

// Threads of the baselines that run in this process without HTTP.
constexpr int BaselineThreads = 64;

// The rate is finished calls over the wall time of the whole run, all threads together, while the
// percentiles come from single calls. So perSecond is not the inverse of p50Ms: 50 connections
// with a median of 1 ms can reach about 50000 per second. A run that finished nothing leaves
// zeros.
struct Measure {
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
};

// The cores this process may run on (taskset narrows them).
int UsableCores() {
    // The count follows the affinity mask rather than the machine's core total, so a run narrowed
    // to 4 cores reports 4. A failed call reports 0, which main only prints.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    return ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
}

// Seed, SeedRedis and the request makers all build ids here, so a request for player i finds the
// row seeded for i. Changing the form in one place alone would turn ranking lookups into misses
// and uploads into inserts of new players.
std::string PlayerId(int i) {
    return "ANDROID-bench-" + std::to_string(i);
}

// Runs work(thread, index) on `threads` threads, `requests` times each or until the time budget
// is spent (slow baselines); the rate and latency percentiles.
Measure Run(int threads, int requests, const std::function<void(int, int)>& work,
            std::chrono::seconds budget = std::chrono::seconds(60)) {
    // One inner vector per thread, all created before any thread starts: each thread appends only
    // to its own, so no lock disturbs the timing, and the references taken below stay valid
    // because the outer vector is not resized.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // threads run; the rest is captured by reference, which holds since this function joins
        // the threads before it returns.
        running.emplace_back([&, t] {
            std::vector<double>& mine = latencies[static_cast<std::size_t>(t)];
            mine.reserve(static_cast<std::size_t>(requests));
            // The budget is checked between calls, so a call already begun runs to its end and is
            // counted. A run cut short still gives a fair rate, as the rate uses the calls made
            // and not the number asked for.
            for (int i = 0; i < requests && Clock::now() - start < budget; ++i) {
                const Clock::time_point before = Clock::now();
                work(t, i);
                mine.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            }
        });
    }
    for (std::thread& thread : running) {
        thread.join();
    }
    // Taken after the last join, so the slowest thread sets the time and the cost of starting the
    // threads is part of it.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& mine : latencies) {
        all.insert(all.end(), mine.begin(), mine.end());
    }
    // Without this, size() - 1 below would wrap around on an empty list and the index would lie
    // outside it.
    if (all.empty()) {
        return {};
    }
    std::sort(all.begin(), all.end());
    // Picks a measured value instead of interpolating. With 1000 samples at(0.50) reads index 500
    // and at(0.99) index 990; with a single sample both read index 0. The list must be sorted
    // first.
    const auto at = [&](double fraction) {
        return all[std::min(all.size() - 1,
                            static_cast<std::size_t>(fraction * static_cast<double>(all.size())))];
    };
    return {static_cast<double>(all.size()) / seconds, at(0.50), at(0.99)};
}

// A distance for request i of thread t; rising, so about half the uploads beat the best.
std::int64_t DistanceFor(int t, int i) {
    // Request 2 of thread 1 gives 7919 + 209458 = 217377, whose remainder 17377 makes the distance
    // 18377. The arguments alone decide the result, so repeated runs upload the same distances.
    return 1000 + (t * 7919 + i * 104729) % 100000;
}
int PlayerFor(const Settings& settings, int t, int i) {
    // Scatters the requests over the players without a random generator. Thread 1, request 1 gives
    // 15485863 + 32452843 = 47938706, which among 10000 players is player 8706. The products are
    // made as long long because they pass the range of int after a few dozen requests.
    return static_cast<int>((static_cast<long long>(t) * 15485863 + i * 32452843LL) %
                            settings.players);
}

// One line of the final table: a server phase beside the baseline it is compared with. The same
// server measure may appear in several rows, as the SQLite ranking does.
struct Row {
    std::string what;
    Measure server;
    std::string baselineName;
    Measure baseline;
};

// Returns an open handle that the caller must close. The journal mode is kept in the database
// file, but the synchronous level belongs to the connection, so it has to be set on each one
// opened. In WAL mode FULL flushes the log at each commit, and NORMAL leaves flushing to the
// checkpoints.
sqlite3* OpenDatabase(const std::filesystem::path& path, const char* synchronous) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        throw std::runtime_error("cannot open " + path.string());
    }
    // A connection that meets a lock retries for up to 5 seconds instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, (std::string("PRAGMA synchronous=") + synchronous).c_str(), nullptr, nullptr,
                 nullptr);
    return db;
}

// Runs SQL that needs no parameters and whose rows nobody reads; the text may hold several
// statements.
void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is SQLite's own allocation, so it is copied before being freed, and the copy
        // is what the exception carries.
        const std::string message = error != nullptr ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}

// Fills the table with players 0..P-1 (best = i) in one transaction.
void Seed(sqlite3* db, const char* table, int players) {
    sqlite3_stmt* insert = nullptr;
    // The table's name is joined into the text because SQL parameters can stand for values only,
    // not for names.
    const std::string sql =
        std::string("INSERT INTO ") + table + "(id, name, best) VALUES(?1, ?2, ?3)";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
    // Outside a transaction each insert would be a commit of its own, which makes seeding
    // thousands of rows far slower.
    Exec(db, "BEGIN");
    for (int i = 0; i < players; ++i) {
        const std::string id = PlayerId(i);
        const std::string name = "Player_" + std::to_string(i);
        // SQLITE_TRANSIENT makes SQLite copy the text, so the strings may go at the end of each
        // pass. Player 7 becomes the row ANDROID-bench-7, Player_7, 7.
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, i);
        sqlite3_step(insert);
        // A statement that has been stepped must be reset before it takes new values; the next
        // pass overwrites all three parameters.
        sqlite3_reset(insert);
    }
    Exec(db, "COMMIT");
    sqlite3_finalize(insert);
}

// The naive ranking a plain server runs per request: the top 49 sorted, and the asker's rank
// counted, over `table`, one connection per thread.
Measure NaiveRanking(const Settings& settings, const std::filesystem::path& path,
                     const std::string& table) {
    std::vector<sqlite3*> connections;
    std::vector<sqlite3_stmt*> tops;
    std::vector<sqlite3_stmt*> ranks;
    // The id breaks ties between equal distances, so the order is fully determined. Over the table
    // without an index on best, SQLite has to read all the rows and sort them for each request.
    const std::string topSql = "SELECT id, name, best FROM " + table +
                               " WHERE best IS NOT NULL ORDER BY best DESC, id DESC LIMIT 49";
    const std::string rankSql = "SELECT COUNT(*) FROM " + table + " WHERE best > ?1";
    // More threads than cores only add waiting; the baseline's rate needs no more.
    const int threads = std::min(settings.connections, BaselineThreads);
    for (int t = 0; t < threads; ++t) {
        connections.push_back(OpenDatabase(path, "FULL"));
        // The empty slot is there first so that the prepare call has a place to write to. Its
        // address is used only during that call, so later growth of the vector does no harm.
        tops.push_back(nullptr);
        ranks.push_back(nullptr);
        sqlite3_prepare_v2(connections.back(), topSql.c_str(), -1, &tops.back(), nullptr);
        sqlite3_prepare_v2(connections.back(), rankSql.c_str(), -1, &ranks.back(), nullptr);
    }
    // Five seconds replace Run's default of sixty, since a full scan per request could otherwise
    // take very long at high player counts.
    const Measure measure = Run(
        threads, settings.requests,
        [&](int t, int i) {
            sqlite3_stmt* top = tops[static_cast<std::size_t>(t)];
            // The rows are stepped through and dropped: SQLite produces rows on demand, so
            // stopping early would leave part of the query's work undone.
            while (sqlite3_step(top) == SQLITE_ROW) {
            }
            // Makes the statement ready for the next request and ends the read it had open.
            sqlite3_reset(top);
            sqlite3_stmt* rank = ranks[static_cast<std::size_t>(t)];
            // The player's number serves as the best to compare with, because Seed gave player i
            // the best i. With 10000 players, player 8706 counts the 1293 rows above. This holds
            // only while the table is as seeded.
            sqlite3_bind_int64(rank, 1, PlayerFor(settings, t, i));
            sqlite3_step(rank);
            sqlite3_reset(rank);
        },
        std::chrono::seconds(5));
    for (std::size_t t = 0; t < connections.size(); ++t) {
        // Statements go before their connection: sqlite3_close refuses to close one that still has
        // unfinalized statements.
        sqlite3_finalize(tops[t]);
        sqlite3_finalize(ranks[t]);
        sqlite3_close(connections[t]);
    }
    return measure;
}

// The store's own upsert straight through SQLite: one connection, autocommit, WAL without a
// flush per commit.
Measure RawUpserts(const Settings& settings, const std::filesystem::path& path) {
    sqlite3* db = OpenDatabase(path, "NORMAL");
    sqlite3_stmt* submit = nullptr;
    sqlite3_prepare_v2(db, SkardenServer::SqliteStatements::SubmitBestSql, -1, &submit, nullptr);
    // As many upserts as the server gets in its upload phase, for example 50 x 1000 = 50000, but
    // made one after another on a single connection.
    const int total = settings.connections * settings.requests;
    const Measure measure = Run(1, total, [&](int, int i) {
        // The running number is folded back into a connection number, so upsert 53 with 50
        // connections counts as connection 3.
        const int player = PlayerFor(settings, i % settings.connections, i);
        const std::string id = PlayerId(player);
        const std::string name = "Player_" + std::to_string(player);
        sqlite3_bind_text(submit, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(submit, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(submit, 3, DistanceFor(i % settings.connections, i));
        if (sqlite3_step(submit) != SQLITE_DONE) {
            throw std::runtime_error("raw upsert failed");
        }
        sqlite3_reset(submit);
    });
    sqlite3_finalize(submit);
    sqlite3_close(db);
    return measure;
}

// Clients that open a request and never finish its header, as a slowloris attack does.
class SlowClients {
  public:
    // Opens all its connections before it returns, so a load started afterwards meets the full
    // number. The sockets stay open, with nothing more sent on them, until the destructor closes
    // them.
    SlowClients(int port, int count) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Ends after a complete header line but without the blank line that closes a header, so
        // the server has to go on waiting for the rest.
        const std::string start = "POST /getRankInfo HTTP/1.1\r\nHost: x\r\n";
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0 ||
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                if (fd >= 0) {
                    ::close(fd);
                }
                throw std::runtime_error("cannot open slow client " + std::to_string(i));
            }
            [[maybe_unused]] const ssize_t sent =
                ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
            m_Fds.push_back(fd);
        }
    }
    ~SlowClients() {
        for (int fd : m_Fds) {
            ::close(fd);
        }
    }
    // The object owns its descriptors; a copy would close the same numbers a second time, by when
    // they might belong to other sockets.
    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;

  private:
    std::vector<int> m_Fds;
};

// Both phases of one MeasureServer call. They share a store, so the ranking is measured on the
// data the uploads left behind.
struct ServerRun {
    Measure upload;
    Measure ranking;
};

// A form POST as bytes on the wire.
std::string FormRequest(const std::string& path, const std::string& body) {
    // HTTP/1.1 keeps the connection open unless told otherwise, so no Connection header is sent.
    // The length counts the body's bytes after encoding, which is what tells the server where the
    // request ends.
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string UrlEncoded(const std::string& text) {
    static const char* Hex = "0123456789ABCDEF";
    std::string encoded;
    for (const char raw : text) {
        // The unsigned value matters for bytes from 0x80 up: a negative char is not a valid
        // argument for isalnum and would index before the start of Hex.
        const auto c = static_cast<unsigned char>(raw);
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.') {
            encoded += raw;
        } else {
            encoded += '%';
            // The high half of the byte comes first: an opening brace, 0x7B, becomes %7B, and a
            // double quote, 0x22, becomes %22.
            encoded += Hex[c >> 4];
            encoded += Hex[c & 15];
        }
    }
    return encoded;
}

// One client thread's share of a closed-loop load: its connections, each with every request's
// bytes made in advance, and the latencies it measured.
struct ClientShare {
    // At most one request is under way per connection. `sent` is both the number of requests begun
    // and the index of the next one, `input` gathers the answer as it arrives, and `started`
    // belongs to the latest request. An fd of -1 means closed.
    struct Client {
        int fd = -1;
        std::vector<std::string> requests;
        std::size_t sent = 0;
        std::string input;
        Clock::time_point started;
    };
    std::vector<Client> clients;
    // Kept in the share because DriveShare may have to connect again in the middle of a run.
    sockaddr_in address{};
    std::vector<double> latencies;
    // Written by the client thread and read by EventedLoad after the join; empty means that the
    // share got all its answers.
    std::string failure;
};

// A loopback connection without Nagle's delay; -1 when it cannot be made.
int Connect(const sockaddr_in& address) {
    // The caller owns the descriptor returned. The socket stays blocking, which lets SendNext
    // write a whole request with plain send calls.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void SendNext(ClientShare::Client& client) {
    // Needs a request left to send, which callers check first; DriveShare's opening call relies on
    // there being at least one per connection. The index moves on here, so after the last request
    // `sent` equals the number of requests.
    const std::string& bytes = client.requests[client.sent++];
    // Set before the first byte goes out, so the latency covers sending, the server's work and
    // receiving the whole answer.
    client.started = Clock::now();
    std::size_t done = 0;
    // send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a
    // connection closed by the server into an error return instead of a signal that would end the
    // process.
    while (done < bytes.size()) {
        const ssize_t count =
            ::send(client.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (count <= 0) {
            throw std::runtime_error("a request could not be sent during the load run");
        }
        done += static_cast<std::size_t>(count);
    }
}

// Drives the share's connections until each has had all its answers.
void DriveShare(ClientShare& share) {
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t c = 0; c < share.clients.size(); ++c) {
        epoll_event event{};
        event.events = EPOLLIN;
        // The event carries the client's position rather than its descriptor, so it still finds
        // the client after a reconnection has changed the descriptor.
        event.data.u64 = c;
        ::epoll_ctl(poller, EPOLL_CTL_ADD, share.clients[c].fd, &event);
        // The first request of each connection starts the cycle; from then on each complete answer
        // triggers the next one.
        SendNext(share.clients[c]);
    }
    std::size_t open = share.clients.size();
    std::vector<epoll_event> events(256);
    char chunk[16384];
    while (open > 0) {
        const int count =
            ::epoll_wait(poller, events.data(), static_cast<int>(events.size()), 10000);
        // Zero means that none of this share's connections had anything to read for ten seconds,
        // and a negative count is an error; both end the run.
        if (count <= 0) {
            ::close(poller);
            throw std::runtime_error("the server stopped answering during the load run");
        }
        for (int e = 0; e < count; ++e) {
            ClientShare::Client& client =
                share.clients[events[static_cast<std::size_t>(e)].data.u64];
            // One read per event is enough: the poller is level-triggered, so bytes left in the
            // socket are reported again by the next wait. An answer may therefore arrive over
            // several passes, gathered in `input`.
            const ssize_t received = ::recv(client.fd, chunk, sizeof chunk, 0);
            if (received <= 0) {
                ::close(poller);
                throw std::runtime_error("the server closed a connection during the load run");
            }
            client.input.append(chunk, static_cast<std::size_t>(received));
            const std::size_t headerEnd = client.input.find("\r\n\r\n");
            if (headerEnd == std::string::npos) {
                continue;
            }
            const std::size_t length = client.input.find("Content-Length: ");
            // A match after the header's end would lie in the body and say nothing about the
            // length. The name is matched exactly, letter case included.
            if (length == std::string::npos || length > headerEnd) {
                ::close(poller);
                throw std::runtime_error("an answer without a length during the load run");
            }
            // The 4 is the blank line's \r\n\r\n and the 16 the length of "Content-Length: ". A
            // header ending at byte 80 with a length of 120 makes an answer of 204 bytes.
            const std::size_t total =
                headerEnd + 4 + std::strtoul(client.input.c_str() + length + 16, nullptr, 10);
            if (client.input.size() < total) {
                continue;
            }
            // Checked once the whole answer is in. A refusal ends the run instead of being
            // counted, since quick error answers would raise the rate.
            if (client.input.rfind("HTTP/1.1 200", 0) != 0) {
                ::close(poller);
                throw std::runtime_error("a request failed during the load run: " +
                                         client.input.substr(0, client.input.find('\r')));
            }
            share.latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - client.started).count());
            // The server ends a kept-alive connection after its request limit; a client
            // connects again, as a browser would, and the reconnection is part of the time.
            const bool closing =
                std::string_view(client.input.data(), headerEnd).find("\r\nConnection: close") !=
                std::string_view::npos;
            // Only now, as the check for a closing connection above still reads the header in
            // `input`. The next answer then starts at position 0, where the status check expects
            // it.
            client.input.erase(0, total);
            if (closing && client.sent < client.requests.size()) {
                ::epoll_ctl(poller, EPOLL_CTL_DEL, client.fd, nullptr);
                ::close(client.fd);
                // The time this takes lowers the rate but not the latencies, because SendNext sets
                // the client's clock again afterwards.
                client.fd = Connect(share.address);
                if (client.fd < 0) {
                    ::close(poller);
                    throw std::runtime_error("cannot connect again during the load run");
                }
                epoll_event event{};
                event.events = EPOLLIN;
                // The same position as before, so events of the new socket lead to the same client
                // and its remaining requests.
                event.data.u64 = events[static_cast<std::size_t>(e)].data.u64;
                ::epoll_ctl(poller, EPOLL_CTL_ADD, client.fd, &event);
            }
            if (client.sent < client.requests.size()) {
                SendNext(client);
            } else {
                ::close(client.fd);
                // Marks the socket as closed, so the clean-up in EventedLoad does not close that
                // number again.
                client.fd = -1;
                --open;
            }
        }
    }
    ::close(poller);
}

// Closed-loop load over kept-alive sockets: each connection sends its next request as soon as
// its answer is in. The connections are shared out among `threads` client threads, each with a
// poll set of its own, and every request's bytes are made and every connection opened before
// the clock starts, so the client costs little per request and the server sets the pace.
Measure EventedLoad(int port, int connections, int requests, int threads,
                    const std::function<std::string(int, int)>& request) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With more threads than connections some shares would have nothing to drive; the clamp gives
    // each share at least one.
    threads = std::clamp(threads, 1, connections);
    std::vector<ClientShare> shares(static_cast<std::size_t>(threads));
    for (int c = 0; c < connections; ++c) {
        ClientShare::Client client;
        for (int i = 0; i < requests; ++i) {
            // All requests are held in memory at once, so the cost grows with connections x
            // requests: the defaults make 50000 strings per phase.
            client.requests.push_back(request(c, i));
        }
        client.fd = Connect(address);
        if (client.fd < 0) {
            throw std::runtime_error("cannot connect load client " + std::to_string(c));
        }
        // Deals the connections out in turn: with 50 connections and 2 threads, the even ones go
        // to the first share and the odd ones to the second, so the sizes differ by one at most.
        ClientShare& share = shares[static_cast<std::size_t>(c % threads)];
        share.address = address;
        share.clients.push_back(std::move(client));
    }
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> running;
    for (ClientShare& share : shares) {
        running.emplace_back([&share] {
            // An exception leaving a thread's function would end the process, so it is kept as
            // text here and thrown again by the calling thread after the joins.
            try {
                DriveShare(share);
            } catch (const std::exception& error) {
                share.failure = error.what();
            }
        });
    }
    for (std::thread& thread : running) {
        thread.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> latencies;
    for (ClientShare& share : shares) {
        for (const ClientShare::Client& client : share.clients) {
            // A share that finished has closed its sockets itself; open ones remain only where
            // DriveShare stopped early.
            if (client.fd >= 0) {
                ::close(client.fd);
            }
        }
        if (!share.failure.empty()) {
            throw std::runtime_error(share.failure);
        }
        latencies.insert(latencies.end(), share.latencies.begin(), share.latencies.end());
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double fraction) {
        // The list cannot be empty here: there is at least one connection and one request, and a
        // share that missed an answer has already thrown.
        return latencies[std::min(
            latencies.size() - 1,
            static_cast<std::size_t>(fraction * static_cast<double>(latencies.size())))];
    };
    return {static_cast<double>(latencies.size()) / seconds, at(0.50), at(0.99)};
}

// The server over HTTP on `store`: uploads, then ranking requests (with the slow clients open).
ServerRun MeasureServer(const Settings& settings, std::unique_ptr<SkardenServer::Store> store,
                        const std::filesystem::path& uploads) {
    SkardenServer::HttpLimits limits;
    // Room for each load connection twice: one that connects again after the server's
    // kept-alive limit can arrive before the server has let its old one go.
    limits.connectionsPerAddress =
        static_cast<std::size_t>(2 * settings.connections + settings.slow);
    // Zero leaves the value HttpLimits starts with, whereas the event threads below are passed on
    // even when zero.
    if (settings.workers > 0) {
        limits.workers = static_cast<std::size_t>(settings.workers);
    }
    limits.eventThreads = static_cast<std::size_t>(settings.eventThreads);
    SkardenServer::ServerHost host(std::move(store), "bench-id-key-0123456789", uploads, limits);
    // Port 0 lets the system pick a free port, so the run cannot clash with a server already
    // there; GamePort then tells which one it was, and is asked only after Start.
    host.Start({"127.0.0.1", 0}, {"127.0.0.1", 0});
    ServerRun run;
    run.upload = EventedLoad(
        host.GamePort(), settings.connections, settings.requests, settings.clientThreads,
        [&](int t, int i) {
            const int player = PlayerFor(settings, t, i);
            // The JSON is percent-encoded before it goes into the form, since a record may hold
            // characters with a meaning of their own there.
            const nlohmann::json record = {{"Id", PlayerId(player)},
                                           {"Name", "Player_" + std::to_string(player)},
                                           {"Distance", DistanceFor(t, i)}};
            return FormRequest("/uploadData",
                               "uploadData=" + UrlEncoded(record.dump()) + "&versionCode=1.0.3");
        });
    // Created after the uploads, so only the ranking meets these clients. As a later local than
    // the host it is destroyed first, closing its sockets while the server still stands.
    const SlowClients slow(host.GamePort(), settings.slow);
    run.ranking =
        EventedLoad(host.GamePort(), settings.connections, settings.requests,
                    settings.clientThreads, [&](int t, int i) {
                        // The id goes in without encoding, as PlayerId uses only letters, digits
                        // and hyphens.
                        return FormRequest("/getRankInfo", "rankType=DistanceRank&id=" +
                                                               PlayerId(PlayerFor(settings, t, i)));
                    });
    return run;
}

void RedisCommand(redisContext* context, std::vector<std::string> arguments) {
    std::vector<const char*> values;
    std::vector<std::size_t> lengths;
    for (const std::string& argument : arguments) {
        values.push_back(argument.data());
        lengths.push_back(argument.size());
    }
    // Only queues the command in hiredis's buffer, which takes a copy, so the strings may go on
    // return. Nothing is sent until a reply is asked for, and each command queued here owes one
    // reply to RedisReplies.
    redisAppendCommandArgv(context, static_cast<int>(values.size()), values.data(), lengths.data());
}

// The count must match the commands queued: one too few leaves a reply for the next caller to
// mistake for its own, and one too many waits for an answer that does not come.
void RedisReplies(redisContext* context, int count) {
    for (int i = 0; i < count; ++i) {
        void* reply = nullptr;
        if (redisGetReply(context, &reply) != REDIS_OK) {
            throw std::runtime_error("baseline redis command failed");
        }
        freeReplyObject(reply);
    }
}

void SeedRedis(int port, int players) {
    using SkardenServer::RedisStore;
    redisContext* context = redisConnect("127.0.0.1", port);
    RedisCommand(context, {"FLUSHALL"});
    RedisReplies(context, 1);
    for (int i = 0; i < players; ++i) {
        RedisCommand(context, {"ZADD", RedisStore::RankKey, std::to_string(i), PlayerId(i)});
        RedisCommand(context,
                     {"HSET", RedisStore::NameKey, PlayerId(i), "Player_" + std::to_string(i)});
        // Replies are collected every 10000 players, two per player, so that neither side has to
        // buffer the whole seeding. With 25000 players this runs twice and the last call below
        // takes the remaining 5000 x 2 = 10000.
        if (i % 10000 == 9999) {
            RedisReplies(context, 20000);
        }
    }
    RedisReplies(context, (players % 10000) * 2);
    redisFree(context);
}

// The ranking's Redis commands straight through hiredis, one connection per thread.
Measure RedisRanking(const Settings& settings, int port) {
    using SkardenServer::RedisStore;
    std::vector<redisContext*> contexts;
    const int threads = std::min(settings.connections, BaselineThreads);
    for (int t = 0; t < threads; ++t) {
        contexts.push_back(redisConnect("127.0.0.1", port));
    }
    const Measure ranking = Run(threads, settings.requests, [&](int t, int) {
        redisContext* context = contexts[static_cast<std::size_t>(t)];
        // Redis counts ranks from 0 and includes the end, hence the size less one.
        void* raw = redisCommand(context, "ZREVRANGE %s 0 %d WITHSCORES", RedisStore::RankKey,
                                 static_cast<int>(SkardenServer::RankingSize) - 1);
        auto* range = static_cast<redisReply*>(raw);
        std::vector<std::string> names{"HMGET", RedisStore::NameKey};
        // The reply alternates member and score, so steps of two pick out the ids. They become the
        // fields of one HMGET, which fetches all the names in a single round trip after the first.
        for (std::size_t k = 0; range != nullptr && k + 1 < range->elements; k += 2) {
            names.emplace_back(range->element[k]->str, range->element[k]->len);
        }
        freeReplyObject(raw);
        RedisCommand(context, names);
        RedisReplies(context, 1);
    });
    for (redisContext* context : contexts) {
        redisFree(context);
    }
    return ranking;
}

// redis-benchmark's ZADD at 50 clients against the same Redis, in requests per second; 0 when
// the tool is missing.
double RedisBenchmarkZadd(int port) {
    const std::string command =
        "redis-benchmark -p " + std::to_string(port) + " -t zadd -c 50 -n 200000 -q 2>/dev/null";
    // popen goes through a shell, so a missing tool shows as empty output, not as a null pipe; the
    // search further down then finds nothing and gives 0.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return 0;
    }
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        output += chunk;
    }
    ::pclose(pipe);
    // "ZADD: 84033.61 requests per second, p50=..."; the last figure before "requests".
    const std::size_t end = output.rfind(" requests per second");
    if (end == std::string::npos) {
        return 0;
    }
    // Searching backwards from the figure's end finds the space before it, so "ZADD: 84033.61"
    // yields "84033.61". Without such a space, npos + 1 wraps to 0 and the text is taken from its
    // start.
    const std::size_t start = output.rfind(' ', end - 1);
    return std::atof(output.substr(start + 1, end - start - 1).c_str());
}

Settings Parse(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        // Zero is accepted only where it means none or the default. atoi makes 0 of a word, so
        // "--players ten" is refused here too.
        if (value < 0 || (value == 0 && option != "--slow" && option != "--workers" &&
                          option != "--event-threads")) {
            throw std::invalid_argument("bad value for " + option);
        }
        // Both spellings set the number of connections; the load generator's own threads have
        // --client-threads.
        if (option == "--connections" || option == "--threads") {
            settings.connections = value;
        } else if (option == "--requests") {
            settings.requests = value;
        } else if (option == "--players") {
            settings.players = value;
        } else if (option == "--slow") {
            settings.slow = value;
        } else if (option == "--workers") {
            settings.workers = value;
        } else if (option == "--event-threads") {
            settings.eventThreads = value;
        } else if (option == "--client-threads") {
            settings.clientThreads = value;
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    return settings;
}

// The widths must match those of the heading printed in main. The last column is the server's rate
// over the baseline's, so 42000 against 84000 prints 0.50, and a baseline without a rate prints
// 0.00 instead of dividing by zero.
void Print(const Row& row) {
    std::printf("%-34s %10.0f %7.2f %7.2f   %-26s %10.0f %7.2f\n", row.what.c_str(),
                row.server.perSecond, row.server.p50Ms, row.server.p99Ms, row.baselineName.c_str(),
                row.baseline.perSecond,
                row.baseline.perSecond > 0 ? row.server.perSecond / row.baseline.perSecond : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    try {
        settings = Parse(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr,
                     "bench_server_load: %s\nusage: bench_server_load [--connections N] "
                     "[--requests M] [--players P] [--slow S] [--workers W] [--event-threads E] "
                     "[--client-threads T]\n",
                     error.what());
        return 2;
    }
    Engine::Log::SetStandardErrorSink(false);
    // Outside the try block, so the rows are still there for the table once the servers and the
    // temporary folder are gone.
    std::vector<Row> rows;
    try {
        Testing::TempDir folder;
        using namespace SkardenServer::SqliteStatements;
        {
            // The naive tables: the same rows without and with the ranking index.
            sqlite3* naive = OpenDatabase(folder / "naive.sqlite", "NORMAL");
            Exec(naive, SchemaSql);
            // Only the id is a key here, so ranking by best has no index to use, while the columns
            // match those Seed fills in the other table.
            Exec(naive,
                 "CREATE TABLE plain(id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, best "
                 "INTEGER) WITHOUT ROWID");
            Seed(naive, "plain", settings.players);
            Seed(naive, "players", settings.players);
            sqlite3_close(naive);
            // The server gets a file of its own with the same rows, so the raw upserts made in the
            // other file do not change what it starts from.
            sqlite3* server = OpenDatabase(folder / "server.sqlite", "NORMAL");
            Exec(server, SchemaSql);
            Seed(server, "players", settings.players);
            sqlite3_close(server);
        }
        const Measure unindexed = NaiveRanking(settings, folder / "naive.sqlite", "plain");
        const Measure indexed = NaiveRanking(settings, folder / "naive.sqlite", "players");
        // Must come after both naive rankings: it rewrites bests in the players table, and
        // NaiveRanking takes each player's best to be the seeded one.
        const Measure raw = RawUpserts(settings, folder / "naive.sqlite");
        const ServerRun sqlite = MeasureServer(
            settings, SkardenServer::OpenStore("sqlite:" + (folder / "server.sqlite").string()),
            folder / "uploads");
        rows.push_back({"sqlite ranking", sqlite.ranking, "naive, unindexed", unindexed});
        rows.push_back({"sqlite ranking", sqlite.ranking, "naive, indexed", indexed});
        rows.push_back({"sqlite upload (durable)", sqlite.upload, "raw upserts, no flush", raw});
        // A block of its own, so a failure with Redis costs only the Redis rows and the SQLite
        // results are still printed. Both rows are added after all the Redis measurements, so they
        // appear together or not at all.
        try {
            Testing::RedisProcess redis;
            SeedRedis(redis.Port(), settings.players);
            const Measure redisRanking = RedisRanking(settings, redis.Port());
            const double zadd = RedisBenchmarkZadd(redis.Port());
            // redis-benchmark has written keys of its own by now; seeding again begins with
            // FLUSHALL, so the server starts from the same data as the hiredis baseline did.
            SeedRedis(redis.Port(), settings.players);
            const ServerRun served = MeasureServer(
                settings, SkardenServer::OpenStore(redis.Address()), folder / "uploads");
            // The tool's result is read as a rate only, so the percentiles are left at zero; Print
            // does not show a baseline's percentiles.
            rows.push_back(
                {"redis upload", served.upload, "redis-benchmark zadd -c 50", Measure{zadd, 0, 0}});
            rows.push_back(
                {"redis ranking", served.ranking, "same commands, hiredis", redisRanking});
        } catch (const std::runtime_error& error) {
            std::printf("redis skipped: %s\n", error.what());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_server_load: %s\n", error.what());
        return 1;
    }
    std::printf(
        "%d cores usable; %d connections x %d requests per phase; %d players; %d slow clients "
        "open during the ranking; %d client threads\n",
        UsableCores(), settings.connections, settings.requests, settings.players, settings.slow,
        settings.clientThreads);
    std::printf("%-34s %10s %7s %7s   %-26s %10s %7s\n", "server", "req/s", "p50 ms", "p99 ms",
                "baseline", "op/s", "ratio");
    for (const Row& row : rows) {
        Print(row);
    }
    return 0;
}
