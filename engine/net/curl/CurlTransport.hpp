#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/HttpTransport.hpp"

namespace Engine {

// Requests on libcurl's multi interface: all transfers share one multi handle (and so its
// connection cache), and Poll() drives them with curl_multi_perform, which never waits.
class CurlTransport final : public HttpTransport {
  public:
    CurlTransport();
    // Aborts the transfers still running.
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    std::string_view Name() const override { return "curl"; }
    void Start(HttpTransferId id, const HttpRequest& request,
               std::chrono::milliseconds timeout) override;
    std::vector<std::pair<HttpTransferId, HttpResponse>> Poll() override;

  private:
    struct Transfer;

    void Fail(HttpTransferId id, std::string reason);
    // A kept transfer, or a new one with its handle set up; none when libcurl cannot make one.
    std::unique_ptr<Transfer> TakeTransfer();
    // The running transfer has ended: it is kept for a later request.
    void Finish(std::vector<std::unique_ptr<Transfer>>::iterator running);
    // Free the transfer's handle and form (off the multi handle).
    void Discard(Transfer& transfer);

    void* m_Multi = nullptr;  // CURLM*, kept out of this header
    std::vector<std::unique_ptr<Transfer>> m_Transfers;
    // Ended, kept with their handles for the next requests.
    std::vector<std::unique_ptr<Transfer>> m_Idle;
    // Ended before they reached the network, reported by the next Poll.
    std::vector<std::pair<HttpTransferId, HttpResponse>> m_Failed;
};

}  // namespace Engine
