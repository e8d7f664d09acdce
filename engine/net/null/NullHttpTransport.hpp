#pragma once

#include <vector>

#include "engine/net/HttpTransport.hpp"

namespace Engine {

// A transport with no network: every request ends, at the next poll, as a failure that says
// so. Tests and runs that must not reach out use it, the way physics and sound have their
// null forms.
class NullHttpTransport final : public HttpTransport {
  public:
    static constexpr const char* kNetworkError = "no network (the null HTTP transport)";

    std::string_view Name() const override { return "null"; }
    void Start(HttpTransferId id, const HttpRequest& request,
               std::chrono::milliseconds timeout) override;
    std::vector<std::pair<HttpTransferId, HttpResponse>> Poll() override;

  private:
    std::vector<HttpTransferId> m_Started;
};

}  // namespace Engine
