#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/net/HttpRequest.hpp"

namespace Engine {

// Names one request while a transport carries it; given by the client, never 0.
using HttpTransferId = std::uint64_t;

// What carries requests over the network: libcurl on desktops, a browser's fetch in a web
// build. A transport never blocks and never calls back: the client polls it once a frame on
// the main thread, so completions happen only there.
class HttpTransport {
  public:
    virtual ~HttpTransport() = default;

    virtual std::string_view Name() const = 0;

    // Begin sending; everything needed is copied, so the request may go away afterwards. The
    // exchange must end within the time-out. A request that cannot even begin is reported
    // by the next Poll, like every other.
    virtual void Start(HttpTransferId id, const HttpRequest& request,
                       std::chrono::milliseconds timeout) = 0;

    // Move every transfer on as far as it goes without waiting; the ones that ended since the
    // last poll, in no particular order.
    virtual std::vector<std::pair<HttpTransferId, HttpResponse>> Poll() = 0;
};

// The libcurl transport (multi interface): desktops.
std::unique_ptr<HttpTransport> CreateCurlTransport();
// The browser's fetch: the web build, which has no libcurl.
std::unique_ptr<HttpTransport> CreateFetchTransport();
// The network transport of the platform the game was built for: curl or fetch.
std::unique_ptr<HttpTransport> CreateNetworkTransport();
// A transport by name: "curl" or "fetch" (either one means the platform's network transport,
// so one configuration serves both builds), or "null" (no network: every request fails at
// once). An unknown name is an error line and the null transport.
std::unique_ptr<HttpTransport> CreateHttpTransport(std::string_view name);

}  // namespace Engine
