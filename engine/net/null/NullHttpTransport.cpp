/*
 * Start only notes the id; the following Poll answers the noted ids in the order they were
 * started, each with kNetworkError, and then forgets them.
 */
#include "engine/net/null/NullHttpTransport.hpp"

namespace Engine {

void NullHttpTransport::Start(HttpTransferId id, const HttpRequest&, std::chrono::milliseconds) {
    m_Started.push_back(id);
}

std::vector<std::pair<HttpTransferId, HttpResponse>> NullHttpTransport::Poll() {
    std::vector<std::pair<HttpTransferId, HttpResponse>> ended;
    ended.reserve(m_Started.size());
    for (HttpTransferId id : m_Started) {
        HttpResponse response;
        response.networkError = kNetworkError;
        ended.emplace_back(id, std::move(response));
    }
    m_Started.clear();
    return ended;
}

}  // namespace Engine
