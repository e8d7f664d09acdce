#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/core/Form.hpp"
#include "server/core/Store.hpp"

namespace httplib {
class Server;
}  // namespace httplib

namespace SkardenServer {

// A successful answer.
struct Reply {
    std::string body = "OK";
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    // Optional: the write the answer stands for. The answer goes out only once it ran; when it
    // failed the request is answered as the store's failure. An endpoint's thread waits for
    // it; a quick endpoint's write is left to the listener (see QuickScope), so no thread does.
    PendingWrite after = nullptr;
};

// One path of a server. The endpoint reads its form (or ignores it, for GET) and answers, or
// throws RequestError (4xx), StoreError (503) or another exception (500).
struct Route {
    std::string method;  // "GET" (HEAD answers too) or "POST"
    std::string path;
    std::function<Reply(const FormReader&)> endpoint;
    // Optional: answers as the endpoint would, from memory alone, or gives nothing when the
    // request needs the endpoint (a store to wait for). It runs on an event thread, which
    // must never block.
    std::function<std::optional<Reply>(const FormReader&)> quick = nullptr;
};

// While it lives, requests the calling thread answers run only routes' quick endpoints; a
// request that needs a full endpoint is left unanswered and marked deferred. A quick answer's
// write is not run but kept here: whoever holds the scope runs it and sends the answer only once
// it ran, or, when it failed, has the route's endpoint answer the request (writes are
// idempotent, so running one twice is safe).
class QuickScope {
  public:
    QuickScope();
    ~QuickScope();
    QuickScope(const QuickScope&) = delete;
    QuickScope& operator=(const QuickScope&) = delete;

    bool Deferred() const { return m_Deferred; }
    // The write the answer waits for; nullptr when it may go out at once.
    PendingWrite TakeWrite() { return std::move(m_Write); }

  private:
    bool m_Deferred = false;
    PendingWrite m_Write;
};

// Names the client whose request the calling thread is answering, while it lives: failures the
// library finds before it has read the whole header are logged with this address.
class ClientScope {
  public:
    explicit ClientScope(const std::string& address);
    ~ClientScope();
    ClientScope(const ClientScope&) = delete;
    ClientScope& operator=(const ClientScope&) = delete;
};

// Mounts the routes on the server with the behaviour they share: unknown paths answer 404,
// other methods 405, bodies without a declared length 411, bodies over maxBody 413; every
// failed request is answered with a short reason and logged with the server's name.
void MountRoutes(httplib::Server& server, const std::string& serverName, std::vector<Route> routes,
                 std::size_t maxBody);

}  // namespace SkardenServer
