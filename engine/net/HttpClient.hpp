#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/HttpForm.hpp"
#include "engine/net/HttpRequest.hpp"
#include "engine/net/HttpTransport.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine {

struct HttpSettings {
    // A request without a time-out of its own ends as a failure after this long: a server that
    // accepts and never answers must not keep a caller waiting for ever.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(15)};
    // The same for requests that carry files, which may be large on a slow line.
    std::chrono::milliseconds uploadTimeout{std::chrono::seconds(120)};
};

// The scene's HTTP service, the place to start: requests are sent without blocking, the
// transport is polled once at the start of every frame, and each completion runs there, on
// the main thread, inside Scene::Frame; never inside the call that sent the request. Every
// request completes exactly once, successful or not, unless the client is destroyed first.
//
//   Engine::HttpClient::Of(scene).Post(url, form, [](const Engine::HttpRequest& request) {...});
class HttpClient final : public SceneSystem {
  public:
    SystemOrder Order() const override { return SystemOrder::Net; }
    using Completion = std::function<void(const HttpRequest& request)>;

    // The scene's client, added (on libcurl) when it has none yet.
    static HttpClient& Of(Scene& scene);

    explicit HttpClient(HttpSettings settings = {});
    explicit HttpClient(std::unique_ptr<HttpTransport> transport, HttpSettings settings = {});
    // Requests still running end as failures ("cancelled"); their completions do not run, as
    // whatever they would touch may be gone with the scene.
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Apply to requests sent from now on.
    const HttpSettings& Settings() const { return m_Settings; }
    void SetSettings(const HttpSettings& settings) { m_Settings = settings; }

    // Send; the returned request reads as done once its completion (if any) is due.
    std::shared_ptr<const HttpRequest> Send(HttpRequest request, Completion completion = {});
    std::shared_ptr<const HttpRequest> Get(std::string url, Completion completion = {});
    std::shared_ptr<const HttpRequest> Post(std::string url, HttpForm form,
                                            Completion completion = {});

    // Requests sent whose completion has not run yet.
    std::size_t PendingCount() const { return m_Pending.size() + m_Ready.size(); }

    void BeginFrame(Scene& scene) override;
    // Before the program ends: wait up to `seconds` of real time for the requests still
    // running, running their completions as they finish; true when none is left.
    bool FinishPending(Scene& scene, float seconds);

  private:
    struct Pending {
        std::shared_ptr<HttpRequest> request;
        Completion completion;
    };

    std::unique_ptr<HttpTransport> m_Transport;
    HttpSettings m_Settings;
    HttpTransferId m_NextId = 1;
    // In the order sent: few at a time in play, in room kept for the next ones.
    std::vector<std::pair<HttpTransferId, Pending>> m_Pending;
    // Finished, completion not yet run: a completion that throws leaves the rest for the next
    // frame instead of losing them.
    std::deque<Pending> m_Ready;
};

}  // namespace Engine
