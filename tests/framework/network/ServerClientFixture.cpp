/*
 * Starts the real servers and builds the scene objects that the network tests work with, aiming
 * the client at the ports the servers received.
 */
#include "tests/framework/network/ServerClientFixture.hpp"

#include "server/core/Store.hpp"
#include "tests/engine/net/FrameLoop.hpp"

namespace Testing {

void ServerClientFixture::SetUp() {
    servers = std::make_unique<SkardenServer::ServerHost>(
        SkardenServer::OpenStore("sqlite:" + (folder / "server.sqlite").string()),
        "network-test-id-key-0123456789abcdef", folder / "uploads");
    // Port 0 lets the system pick a free port, so the real numbers can only be read after Start.
    servers->Start({"127.0.0.1", 0}, {"127.0.0.1", 0});
    client = &Engine::HttpClient::Of(scene);
    client->SetSettings({std::chrono::seconds(5), std::chrono::seconds(5)});
    server =
        scene.CreateObject("Server")->AddComponent<QuorvelFramework::Runtime::ServerComponent>();
    server->UseLocalHost = true;
    UseGamePort(servers->GamePort());
    UseFeedbackPort(servers->FeedbackPort());
    server->SetVersionCode("1.0.3");
    host = scene.CreateObject("Host")->AddComponent<QuorvelFramework::Runtime::Empty>();
}

void ServerClientFixture::RunUntilQuiet() {
    ASSERT_TRUE(RunFramesUntil(scene, [this] { return client->PendingCount() == 0; }));
}

}  // namespace Testing
