#pragma once

#include <optional>
#include <string_view>

#include "engine/bridge/JavaBridge.hpp"

namespace QuorvelFramework::Runtime {

// The bridge to the store-channel library on the phone makers' stores: it starts the store's
// service at launch and leaves through the store's own exit flow. Without the library's class
// each call is an error line and does nothing else. Main thread.
class QuorvelMarketsManager {
  public:
    static constexpr std::string_view JavaClassName = "com.quorvel.marketmanager.MarketManager";
    static constexpr std::string_view JavaClassStaticMethod_InitSdk = "Init";
    static constexpr std::string_view JavaClassStaticMethod_Exit = "Exit";

    // Opens the library's class.
    QuorvelMarketsManager();

    // `channel` is the channel's name ("Vivo"); `appId` its application id, never logged.
    void Init(std::string_view channel, std::string_view appId);
    void Exit();

  private:
    std::optional<Engine::Bridge::JavaClass> m_JavaClass;
};

}  // namespace QuorvelFramework::Runtime
