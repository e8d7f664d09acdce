#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "server/core/HttpListener.hpp"
#include "server/core/IdHasher.hpp"
#include "server/core/ReplayVerifier.hpp"
#include "server/core/Store.hpp"
#include "server/core/UploadFolder.hpp"

namespace SkardenServer {

// The game server and the feedback server of one process, each on its own address and its own
// threads, sharing nothing but the log and the connection limits.
class ServerHost {
  public:
    // Throws std::runtime_error when the upload folder cannot be made. With a verifier, the
    // game server ranks only uploads whose replay it has played.
    ServerHost(std::unique_ptr<Store> store, std::string idKey,
               const std::filesystem::path& uploadFolder, const HttpLimits& limits = {},
               std::unique_ptr<ReplayVerifier> verifier = nullptr);
    // Stops both servers.
    ~ServerHost();
    ServerHost(const ServerHost&) = delete;
    ServerHost& operator=(const ServerHost&) = delete;

    // Bind both addresses and start answering. Throws std::runtime_error naming an address
    // that cannot be bound.
    void Start(const ListenAddress& game, const ListenAddress& feedback);
    // Stop answering and wait for the requests in progress; safe to call twice.
    void Stop();

    // The bound ports, valid after Start.
    int GamePort() const;
    int FeedbackPort() const;

    Store& GetStore() { return *m_Store; }

  private:
    std::unique_ptr<Store> m_Store;
    IdHasher m_Hasher;
    UploadFolder m_Uploads;
    std::unique_ptr<ReplayVerifier> m_Verifier;
    std::unique_ptr<HttpListener> m_Game;
    std::unique_ptr<HttpListener> m_Feedback;
};

}  // namespace SkardenServer
