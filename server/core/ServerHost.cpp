#include "server/core/ServerHost.hpp"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/Log.hpp"
#include "server/core/FeedbackRoutes.hpp"
#include "server/core/GameRoutes.hpp"

namespace SkardenServer {

// One HTTP server with the thread that accepts its connections.
class ServerHost::Listener {
  public:
    Listener(std::string name, std::vector<Route> routes, std::size_t maxBody)
        : m_Name(std::move(name)) {
        MountRoutes(m_Server, m_Name, std::move(routes), maxBody);
    }
    ~Listener() { Stop(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void Start(const ListenAddress& address) {
        const std::string where = address.host + ":" + std::to_string(address.port);
        if (address.port == 0) {
            m_Port = m_Server.bind_to_any_port(address.host);
        } else if (m_Server.bind_to_port(address.host, address.port)) {
            m_Port = address.port;
        }
        if (m_Port <= 0) {
            throw std::runtime_error(m_Name + ": cannot listen on " + where);
        }
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        // stop() only works once the accept loop runs; the socket already queues connections.
        while (!m_Server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Engine::Log::Info(m_Name + " listening on " + address.host + ":" + std::to_string(m_Port));
    }

    void Stop() {
        if (m_Thread.joinable()) {
            m_Server.stop();
            m_Thread.join();
        }
    }

    int Port() const { return m_Port; }

  private:
    std::string m_Name;
    httplib::Server m_Server;
    std::thread m_Thread;
    int m_Port = 0;
};

ServerHost::ServerHost(std::unique_ptr<Store> store, std::string idKey,
                       const std::filesystem::path& uploadFolder)
    : m_Store(std::move(store)), m_Hasher(std::move(idKey)), m_Uploads(uploadFolder) {
    m_Game = std::make_unique<Listener>("game server", GameRoutes(*m_Store, m_Hasher),
                                        GameFormLimits.maxBody);
    m_Feedback = std::make_unique<Listener>("feedback server", FeedbackRoutes(m_Uploads),
                                            FeedbackFormLimits.maxBody);
}

ServerHost::~ServerHost() {
    Stop();
}

void ServerHost::Start(const ListenAddress& game, const ListenAddress& feedback) {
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
