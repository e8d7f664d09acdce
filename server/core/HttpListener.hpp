#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "server/core/Routes.hpp"

namespace SkardenServer {

struct ListenAddress {
    std::string host;
    int port = 0;  // 0: any free port
};

// How many clients a listener holds and how long it waits for them. The defaults suit
// thousands of players on one machine; every value is a server option.
struct HttpLimits {
    int listenBacklog = 4096;              // connections queued before accept (the kernel caps it)
    std::size_t keepAliveRequests = 1000;  // requests on one connection, then it is closed
    std::chrono::milliseconds keepAliveIdle{5000};    // wait for the next request on a connection
    std::chrono::milliseconds headerDeadline{10000};  // whole header, from the connection's
                                                      // first byte or the previous answer
    std::chrono::milliseconds bodyDeadline{60000};    // whole body, once the header is in
    std::chrono::milliseconds writeDeadline{30000};   // whole answer
    std::size_t maxConnections = 20000;               // open at once, from everyone
    std::size_t connectionsPerAddress = 256;          // open at once, from one client address
    std::size_t workers = 32;      // threads that run requests (the store may block)
    std::size_t eventThreads = 0;  // threads that hold the connections; 0: EventThreads()

    // The event threads to start: as set, else half the cores this process may use, 1 to 4.
    std::size_t EventThreads() const;
};

// One HTTP server on one address. A few event threads hold the connections (each its share)
// and read requests without blocking, each under its deadlines; a request that has fully
// arrived takes a worker thread, which parses and answers it with the routes, unless its route
// answers it without waiting (a quick endpoint), which the event thread then does itself: at
// once, or, when the answer stands for a write, once the store's thread says the write ran.
// So idle and slow clients cost memory, not threads, and no thread waits on a quick write. A
// connection over a limit is refused at once and logged.
class HttpListener {
  public:
    // name is the listener's name in log lines ("game server").
    HttpListener(std::string name, std::vector<Route> routes, std::size_t maxBody,
                 HttpLimits limits);
    // Stops.
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Bind the address and start answering. Throws std::runtime_error naming the address.
    void Start(const ListenAddress& address);
    // Stop accepting, finish the requests in progress and close every connection; safe to
    // call twice.
    void Stop();

    // The bound port, valid after Start.
    int Port() const;

  private:
    class Impl;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace SkardenServer
