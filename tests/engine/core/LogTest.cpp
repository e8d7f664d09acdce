#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/Log.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

TEST(EngineLog, ListenersHearEveryTypeAndSevereOnesCarryAStack) {
    std::vector<std::pair<Engine::LogType, bool>> heard;
    int id = Engine::Log::AddListener(
        [&](std::string_view, std::string_view stack, Engine::LogType type) {
            heard.emplace_back(type, !stack.empty());
        });
    Engine::Log::Info("a");
    Engine::Log::Warning("b");
    Engine::Log::Error("c");
    EXPECT_TRUE(Engine::Log::Assert(true, "not written"));
    EXPECT_FALSE(Engine::Log::Assert(false, "d"));
    Engine::Log::Exception("e");
    Engine::Log::RemoveListener(id);
    Engine::Log::Info("after removal");

    std::vector<std::pair<Engine::LogType, bool>> expected = {{Engine::LogType::Log, false},
                                                              {Engine::LogType::Warning, false},
                                                              {Engine::LogType::Error, true},
                                                              {Engine::LogType::Assert, true},
                                                              {Engine::LogType::Exception, true}};
    EXPECT_EQ(heard, expected);
}

TEST(EngineLog, SwitchedOffNothingIsHeard) {
    Testing::LogCapture capture;
    Engine::Log::SetEnabled(false);
    Engine::Log::Error("dropped");
    Engine::Log::SetEnabled(true);
    Engine::Log::Info("kept");
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "kept");
}

TEST(EngineLog, ListenerMayLogAndManyThreadsMayWrite) {
    Testing::LogCapture capture;
    int id =
        Engine::Log::AddListener([](std::string_view message, std::string_view, Engine::LogType) {
            if (message == "ping") {
                Engine::Log::Info("pong");
            }
        });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            for (int j = 0; j < 100; ++j) {
                Engine::Log::Info("ping");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    Engine::Log::RemoveListener(id);
    EXPECT_EQ(capture.Entries().size(), 800u);
}

}  // namespace
