/*
 * Turns a list of routes into handlers of an httplib server and gives failures one form. A request
 * first passes the pre-routing handler, which refuses it by path, method and framing before its
 * body is read; then Answer reads the form, runs the quick or the full endpoint and fills the
 * response, and Fail logs and answers what goes wrong. Thread-local pointers, set by ClientScope
 * and QuickScope, tell these steps whose request the thread serves and whether it may block.
 */
#include "server/core/Routes.hpp"

#include <httplib.h>

#include <algorithm>
#include <memory>

#include "engine/core/Log.hpp"
#include "server/core/RequestError.hpp"
#include "server/core/Store.hpp"
#include "server/core/TextRules.hpp"

namespace SkardenServer {

namespace {

thread_local const std::string* t_Client = nullptr;
// Set while the thread gives quick answers only: where it marks a request deferred and where
// it leaves the write a quick answer waits for.
thread_local bool* t_Deferred = nullptr;
thread_local PendingWrite* t_Write = nullptr;

// Reasons for the failures the library detects before any route runs.
std::string LibraryReason(int status) {
    switch (status) {
        case 400:
            return "malformed request";
        case 413:
            return "body too large";
        case 414:
            return "request line too long";
        default:
            return "request failed";
    }
}

// Returns a reference in each case, to the request, to the scope's string or to the static text,
// so the fallback cannot be a plain local.
const std::string& ClientAddress(const httplib::Request& request) {
    static const std::string Unknown = "an unknown address";
    if (!request.remote_addr.empty()) {
        return request.remote_addr;
    }
    return t_Client != nullptr ? *t_Client : Unknown;
}

// Shared by the handlers through a shared_ptr. The routes must not change once mounted, because
// handlers keep pointers to the elements.
struct Mounted {
    std::string serverName;
    std::vector<Route> routes;

    // Takes the first route with exactly this path, so a path serves one method: with GET /a
    // listed before POST /a, a POST to /a is answered 405.
    const Route* Find(const std::string& path) const {
        auto found = std::find_if(routes.begin(), routes.end(),
                                  [&](const Route& route) { return route.path == path; });
        return found == routes.end() ? nullptr : &*found;
    }

    // The reason reaches the client as well as the log, so Answer logs the details of store and
    // internal errors itself and passes fixed words here. The body set is never empty, which keeps
    // the error handler from failing the request a second time.
    void Fail(const httplib::Request& request, httplib::Response& response, int status,
              const std::string& reason) const {
        const std::string line = serverName + ": " + request.method + " " + Quoted(request.path) +
                                 " from " + ClientAddress(request) + " failed with " +
                                 std::to_string(status) + ": " + reason;
        if (status >= 500) {
            Engine::Log::Error(line);
        } else {
            Engine::Log::Warning(line);
        }
        response.status = status;
        response.set_content(reason + "\n", "text/plain; charset=utf-8");
    }

    void Answer(const Route& route, const httplib::Request& request, httplib::Response& response,
                const httplib::ContentReader* reader) const {
        try {
            // Built inside the try, so what it throws is answered like an endpoint's failure.
            const FormReader form(request, reader);
            std::optional<Reply> quick;
            if (t_Deferred != nullptr) {
                // In quick mode a missing or empty quick answer leaves the response untouched for
                // the full endpoint; an exception from the quick endpoint is still answered below,
                // not deferred.
                quick = route.quick ? route.quick(form) : std::nullopt;
                if (!quick) {
                    *t_Deferred = true;
                    return;
                }
            }
            // Outside quick mode this is empty, so the full endpoint runs even for a route that
            // has a quick one.
            Reply reply = quick ? std::move(*quick) : route.endpoint(form);
            if (reply.after && t_Write != nullptr) {
                *t_Write = std::move(reply.after);
            } else if (reply.after) {
                // Waits before anything is put in the response, so a write that fails leaves no
                // part of the reply behind.
                AwaitWrite(reply.after);
            }
            response.status = 200;
            for (const auto& [name, value] : reply.headers) {
                response.set_header(name.c_str(), value);
            }
            response.set_content(reply.body, reply.contentType.c_str());
        } catch (const RequestError& error) {
            // Must be caught before std::exception, which would also match and answer 500.
            Fail(request, response, error.Status(), error.what());
        } catch (const StoreError& error) {
            Engine::Log::Error(serverName + ": " + error.what());
            Fail(request, response, 503, "store unavailable");
        } catch (const std::exception& error) {
            Engine::Log::Error(serverName + ": " + error.what());
            Fail(request, response, 500, "internal error");
        }
    }
};

}  // namespace

// Keeps the address by pointer, so the string must outlive the scope. Scopes do not nest: the
// destructor sets null, not the earlier value.
ClientScope::ClientScope(const std::string& address) {
    t_Client = &address;
}

ClientScope::~ClientScope() {
    t_Client = nullptr;
}

// The thread's pointers lead into this object, so it must end on the thread that made it.
QuickScope::QuickScope() {
    t_Deferred = &m_Deferred;
    t_Write = &m_Write;
}

QuickScope::~QuickScope() {
    t_Deferred = nullptr;
    t_Write = nullptr;
}

void MountRoutes(httplib::Server& server, const std::string& serverName, std::vector<Route> routes,
                 std::size_t maxBody) {
    auto mounted = std::make_shared<Mounted>(Mounted{serverName, std::move(routes)});
    server.set_tcp_nodelay(true);
    // Bodies declared longer are skipped unread and answered 413 by the library itself.
    server.set_payload_max_length(maxBody);

    server.set_pre_routing_handler(
        [mounted](const httplib::Request& request, httplib::Response& response) {
            const Route* route = mounted->Find(request.path);
            if (route == nullptr) {
                mounted->Fail(request, response, 404, "no such path");
                return httplib::Server::HandlerResponse::Handled;
            }
            const bool allowed = request.method == route->method ||
                                 (route->method == "GET" && request.method == "HEAD");
            if (!allowed) {
                response.set_header("Allow", route->method);
                mounted->Fail(request, response, 405, "use " + route->method);
                return httplib::Server::HandlerResponse::Handled;
            }
            // Only a declared length lets the library bound a body before reading it.
            if (request.has_header("Transfer-Encoding")) {
                mounted->Fail(request, response, 411, "Content-Length required");
                return httplib::Server::HandlerResponse::Handled;
            }
            // Two lengths may frame the body differently for this server and for a proxy.
            if (request.get_header_value_count("Content-Length") > 1) {
                mounted->Fail(request, response, 400, "Content-Length given twice");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });

    for (const Route& route : mounted->routes) {
        // Points into the shared Mounted, which each lambda keeps alive by holding the shared_ptr.
        const Route* target = &route;
        if (route.method == "GET") {
            server.Get(route.path, [mounted, target](const httplib::Request& request,
                                                     httplib::Response& response) {
                mounted->Answer(*target, request, response, nullptr);
            });
            continue;
        }
        // The library calls the reader form for a request with a body, the plain one otherwise.
        server.Post(route.path,
                    [mounted, target](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& reader) {
                        mounted->Answer(*target, request, response, &reader);
                    });
        server.Post(route.path, [mounted, target](const httplib::Request& request,
                                                  httplib::Response& response) {
            mounted->Answer(*target, request, response, nullptr);
        });
    }

    // Failures the library found itself (bad request line, body over the limit, ...).
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [mounted](const httplib::Request& request, httplib::Response& response) {
            // An empty body marks a failure that Fail has not answered yet.
            if (response.body.empty()) {
                mounted->Fail(request, response, response.status, LibraryReason(response.status));
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Reached by what Answer does not catch, such as a thrown type not derived from
    // std::exception.
    server.set_exception_handler(
        [mounted](const httplib::Request& request, httplib::Response& response,
                  std::exception_ptr) { mounted->Fail(request, response, 500, "internal error"); });
}

}  // namespace SkardenServer
