/*
 * Picks the transport: the build target decides between fetch and libcurl, and a name only decides
 * between that network transport and the null one.
 */
#include "engine/net/HttpTransport.hpp"

#include <string>

#include "engine/core/Log.hpp"
#include "engine/net/null/NullHttpTransport.hpp"

namespace Engine {

std::unique_ptr<HttpTransport> CreateNetworkTransport() {
#if defined(__EMSCRIPTEN__)
    return CreateFetchTransport();
#else
    return CreateCurlTransport();
#endif
}

std::unique_ptr<HttpTransport> CreateHttpTransport(std::string_view name) {
    if (name == "curl" || name == "fetch") {
        return CreateNetworkTransport();
    }
    if (name != "null") {
        Log::Error("HTTP: unknown transport '" + std::string(name) +
                   "' (expected curl, fetch or null); using the null transport");
    }
    // Reached for "null" and for unknown names alike, so a wrong name still yields an object.
    return std::make_unique<NullHttpTransport>();
}

}  // namespace Engine
