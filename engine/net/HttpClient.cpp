/*
 * Moves each request from m_Pending, while the transport carries it, to m_Ready, once its outcome
 * is filled in, and from there to its completion. Send only starts the transfer and files the
 * request; answers are picked up when BeginFrame runs, each frame or in the loop of FinishPending.
 * The transfer id links an answer to its request, which the caller and the client share.
 */
#include "engine/net/HttpClient.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Engine {

HttpClient& HttpClient::Of(Scene& scene) {
    HttpClient* client = scene.GetSystem<HttpClient>();
    return client != nullptr ? *client : scene.AddSystem<HttpClient>();
}

HttpClient::HttpClient(HttpSettings settings) : HttpClient(CreateNetworkTransport(), settings) {}

HttpClient::HttpClient(std::unique_ptr<HttpTransport> transport, HttpSettings settings)
    : m_Transport(std::move(transport)), m_Settings(settings) {}

HttpClient::~HttpClient() {
    for (auto& [id, pending] : m_Pending) {
        // Callers may still hold the shared request, so it must read as done, with status 0 and
        // this reason.
        pending.request->Finish({0, {}, {}, "cancelled: the HTTP client was shut down"});
    }
}

std::shared_ptr<const HttpRequest> HttpClient::Send(HttpRequest request, Completion completion) {
    auto shared = std::make_shared<HttpRequest>(std::move(request));
    // The request's own time-out wins; without one, the presence of files in the form picks the
    // default.
    const std::chrono::milliseconds timeout = shared->Timeout().value_or(
        shared->Form().IsMultipart() ? m_Settings.uploadTimeout : m_Settings.requestTimeout);
    const HttpTransferId id = m_NextId++;
    m_Transport->Start(id, *shared, timeout);
    m_Pending.emplace_back(id, Pending{shared, std::move(completion)});
    return shared;
}

std::shared_ptr<const HttpRequest> HttpClient::Get(std::string url, Completion completion) {
    return Send(HttpRequest::Get(std::move(url)), std::move(completion));
}

std::shared_ptr<const HttpRequest> HttpClient::Post(std::string url, HttpForm form,
                                                    Completion completion) {
    return Send(HttpRequest::Post(std::move(url), std::move(form)), std::move(completion));
}

void HttpClient::BeginFrame(Scene&) {
    for (auto& [id, response] : m_Transport->Poll()) {
        auto found = std::find_if(m_Pending.begin(), m_Pending.end(),
                                  [id = id](const auto& pending) { return pending.first == id; });
        if (found == m_Pending.end()) {
            continue;
        }
        found->second.request->Finish(std::move(response));
        m_Ready.push_back(std::move(found->second));
        m_Pending.erase(found);
    }
    while (!m_Ready.empty()) {
        // Taken off the queue before it runs: a completion may send another request or throw, and
        // one that throws is not run twice.
        Pending ready = std::move(m_Ready.front());
        m_Ready.pop_front();
        if (ready.completion) {
            ready.completion(*ready.request);
        }
    }
}

// With seconds at 0 the deadline has already passed at the first test, so nothing is polled.
// Requests sent by completions are waited for too, under the same deadline.
bool HttpClient::FinishPending(Scene& scene, float seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<float>(seconds));
    while (PendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        BeginFrame(scene);
        // Tested again so that the last answer is not followed by a needless sleep.
        if (PendingCount() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return PendingCount() == 0;
}

}  // namespace Engine
