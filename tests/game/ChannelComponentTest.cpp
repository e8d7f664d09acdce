// The store channel through its library's bridge: the hub starts it on the store channels with
// the channel's name and id; without the library's class each call is one error and nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bridge/JavaBridge.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "game/BuildConfiguration.hpp"
#include "game/ChannelComponent.hpp"
#include "game/Game.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::Bridge::Arguments;
using Engine::Bridge::Value;
using Skarden::Game;
using Skarden::MarketPlatform;

constexpr const char* kLibrary = "com.quorvel.marketmanager.MarketManager";

// The library's class as the desktop answers it, recording each call as "Method:arg,arg".
class ChannelTest : public ::testing::Test {
  protected:
    // A test that skips this call runs without the library's class.
    void Answer() {
        Engine::Bridge::ClassImplementation market;
        for (const char* method : {"Init", "Exit"}) {
            // The lambda keeps a pointer to this fixture, so the class has to be unregistered
            // before the fixture's members go. The method name is a string literal and outlives
            // both.
            market.staticMethods.emplace(method, [this, method](const Arguments& arguments) {
                std::string call = std::string(method) + ":";
                for (const Value& value : arguments) {
                    // Throws if an argument is not a string, so the bridge has to pass the name
                    // and the id as text.
                    call += std::get<std::string>(value) + ",";
                }
                // Each argument is followed by a comma, the last one too: Init with Vivo and
                // vivo-app gives "Init:Vivo,vivo-app,", and a call without arguments gives
                // "Exit:".
                calls.push_back(call);
                return Value{};
            });
        }
        Engine::Bridge::JavaRegistry::Register(kLibrary, std::move(market));
    }
    ~ChannelTest() override {
        Engine::Bridge::JavaRegistry::Unregister(kLibrary);
        scene.Clear();
    }
    // The frame gives the hub its first run, which fills its slots; only then can the explicit
    // start below reach the channel component. Expected calls are counted over both steps.
    Skarden::ChannelComponent* Start(MarketPlatform channel) {
        scene.MakeCurrent();
        auto* component = scene.CreateObject("Channel")->AddComponent<Skarden::ChannelComponent>();
        scene.CreateObject("Game")->AddComponent<Game>();
        scene.Frame(1.0f / 30.0f);
        Skarden::BuildConfiguration configuration;
        configuration.MarketPlatform = channel;
        configuration.VivoAppId = "vivo-app";
        Game::InitChannelAndSdk(configuration, false);
        return component;
    }

    Engine::Scene scene;
    std::vector<std::string> calls;
};

TEST_F(ChannelTest, AStoreChannelStartsItsServiceWithItsNameAndIdAndLeavesThroughIt) {
    Answer();
    Skarden::ChannelComponent* channel = Start(MarketPlatform::Vivo);
    EXPECT_EQ(calls, std::vector<std::string>{"Init:Vivo,vivo-app,"});
    channel->Exit();
    EXPECT_EQ(calls.back(), "Exit:");
}

// The class is registered here, so an empty list means that nothing was called, not that a call
// failed.
TEST_F(ChannelTest, AChannelWithoutAStoreServiceCallsNothing) {
    Answer();
    Start(MarketPlatform::AndroidForeign);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ChannelTest, WithoutTheLibrarysClassEachCallIsOneErrorAndNothingElse) {
    Testing::LogCapture log;
    Skarden::ChannelComponent* channel = Start(MarketPlatform::Vivo);
    channel->Exit();
    std::size_t missing = 0;
    for (const std::string& error : log.Errors()) {
        // Only the errors about the missing class count: one for the start and one for the exit.
        missing += error.find("is missing") != std::string::npos ? 1u : 0u;
    }
    EXPECT_EQ(missing, 2u);
}

}  // namespace
