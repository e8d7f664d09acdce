/*
 * Owns what the two listeners answer from and starts and stops both together. The listeners are
 * built last, from the members before them, and as the last members they are also destroyed first.
 */
#include "server/core/ServerHost.hpp"

#include <algorithm>

#include "server/core/FeedbackRoutes.hpp"
#include "server/core/GameRoutes.hpp"

namespace SkardenServer {

ServerHost::ServerHost(std::unique_ptr<Store> store, std::string idKey,
                       const std::filesystem::path& uploadFolder, const HttpLimits& limits,
                       std::unique_ptr<ReplayVerifier> verifier)
    : m_Store(std::move(store)),
      m_Hasher(std::move(idKey)),
      m_Uploads(uploadFolder),
      m_Verifier(std::move(verifier)) {
    // Without a verifier the game routes get null. One body limit covers the whole listener, so it
    // is the larger of the two forms' limits.
    m_Game = std::make_unique<HttpListener>(
        "game server", GameRoutes(*m_Store, m_Hasher, m_Verifier.get()),
        std::max(GameFormLimits.maxBody, UploadFormLimits.maxBody), limits);
    m_Feedback = std::make_unique<HttpListener>("feedback server", FeedbackRoutes(m_Uploads),
                                                FeedbackFormLimits.maxBody, limits);
}

ServerHost::~ServerHost() {
    Stop();
}

void ServerHost::Start(const ListenAddress& game, const ListenAddress& feedback) {
    // If the second start throws, the first server keeps running until Stop or the destructor.
    m_Game->Start(game);
    m_Feedback->Start(feedback);
}

void ServerHost::Stop() {
    m_Game->Stop();
    m_Feedback->Stop();
}

int ServerHost::GamePort() const {
    return m_Game->Port();
}
int ServerHost::FeedbackPort() const {
    return m_Feedback->Port();
}

}  // namespace SkardenServer
