#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/net/HttpClient.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/core/Empty.hpp"
#include "framework/network/ServerComponent.hpp"
#include "server/core/ServerHost.hpp"
#include "tests/support/TempDir.hpp"

namespace Testing {

// The real game and feedback servers in this process on free loopback ports (SQLite and
// uploads in a temporary folder), and a scene whose ServerComponent points at them through
// UseLocalHost. `host` is a plain object to run timed tasks on, as callers do.
class ServerClientFixture : public ::testing::Test {
  protected:
    void SetUp() override;

    // Point the game server (or the feedback server) at another loopback port.
    void UseGamePort(int port) { server->Port = std::to_string(port); }
    void UseFeedbackPort(int port) { server->LogPort = std::to_string(port); }
    // Run frames until every request sent has completed.
    void RunUntilQuiet();

    TempDir folder;
    // Declared before the scene, so the client closes its kept-alive connections first and
    // the servers need not wait for them to time out when they stop.
    std::unique_ptr<SkardenServer::ServerHost> servers;
    Engine::Scene scene;
    Engine::HttpClient* client = nullptr;
    QuorvelFramework::Runtime::ServerComponent* server = nullptr;
    QuorvelFramework::Runtime::Empty* host = nullptr;
};

}  // namespace Testing
