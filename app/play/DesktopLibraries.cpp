#include "app/play/DesktopLibraries.hpp"

#include <string>

#include "engine/app/Application.hpp"
#include "engine/bridge/DesktopSocialNetwork.hpp"
#include "engine/bridge/JavaBridge.hpp"
#include "engine/core/Log.hpp"
#include "framework/ads/DesktopQuorvelAds.hpp"
#include "framework/market/QuorvelMarketsManager.hpp"
#include "framework/services/AnalyticsLog.hpp"

namespace Skarden {

namespace {

using Engine::Bridge::Arguments;
using Engine::Bridge::Value;

}  // namespace

void RegisterDesktopLibraries() {
    Engine::Bridge::ClassImplementation market;
    market.staticMethods.emplace(
        std::string(
            QuorvelFramework::Runtime::QuorvelMarketsManager::JavaClassStaticMethod_InitSdk),
        [](const Arguments& arguments) {
            // The second argument, the application id, stays out of the log.
            const auto* channel =
                arguments.empty() ? nullptr : std::get_if<std::string>(&arguments[0]);
            // `channel` is null when there are no arguments or the first is not a string, and the
            // log then shows "?" instead of a name.
            Engine::Log::Info("The store channel " + (channel ? *channel : std::string("?")) +
                              " is started (a desktop has no store service).");
            return Value{};
        });
    market.staticMethods.emplace(
        std::string(QuorvelFramework::Runtime::QuorvelMarketsManager::JavaClassStaticMethod_Exit),
        [](const Arguments&) {
            Engine::Log::Info("The store's exit flow ends the game.");
            // The application is looked up when the game exits, not at registration, so this may
            // be registered before one exists. With none, the call only logs.
            if (Engine::Application* application = Engine::Application::Current()) {
                application->Quit();
            }
            return Value{};
        });
    // `market` is moved from here, so its methods must all be added before this.
    Engine::Bridge::JavaRegistry::Register(
        std::string(QuorvelFramework::Runtime::QuorvelMarketsManager::JavaClassName),
        std::move(market));
    QuorvelFramework::Runtime::RegisterDesktopQuorvelAds();
    Engine::Bridge::RegisterDesktopSocialNetwork([] {
        QuorvelFramework::Runtime::AnalyticsLog::LogEvent("activate_app",
                                                          {{"service", "social network"}});
    });
}

}  // namespace Skarden
