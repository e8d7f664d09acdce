#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/net/HttpTransport.hpp"

struct emscripten_fetch_t;

namespace Engine {

// Requests through the browser's own HTTP (emscripten's fetch, on XMLHttpRequest). The browser
// runs them between frames and calls back on the main thread; the callbacks only note the
// outcome, which Poll() hands on.
class FetchTransport final : public HttpTransport {
  public:
    FetchTransport() = default;
    // Aborts the requests still running.
    ~FetchTransport() override;
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    std::string_view Name() const override { return "fetch"; }
    void Start(HttpTransferId id, const HttpRequest& request,
               std::chrono::milliseconds timeout) override;
    std::vector<std::pair<HttpTransferId, HttpResponse>> Poll() override;

  private:
    struct Transfer;
    static void OnDone(emscripten_fetch_t* fetch);

    std::vector<std::unique_ptr<Transfer>> m_Transfers;
    std::vector<std::pair<HttpTransferId, HttpResponse>> m_Finished;
};

}  // namespace Engine
