#include <gtest/gtest.h>

#include <string>

#include "app/play/GameSession.hpp"
#include "engine/platform/DataFolder.hpp"
#include "tests/support/TempDir.hpp"

namespace {

TEST(PauseControl, EscapePausesTheGameAndEscapeAgainResumesIt) {
    Testing::TempDir data;
    Skarden::RegisterAllComponents();
    Engine::DataFolder::Use(data.Path());
    Skarden::GameSession session;
    std::string error;
    ASSERT_TRUE(session.Load("Scenes/Main", error)) << error;
    // Frames count from 1: Escape goes down on frames 3 and 6.
    session.Input().Hold(Engine::Key::Escape, 3, 4);
    session.Input().Hold(Engine::Key::Escape, 6, 8);
    const Engine::Time& time = session.Scene().GetTime();
    for (int frame = 1; frame <= 7; ++frame) {
        session.App().Step(1.0f / 30.0f);
        const float expected = frame >= 3 && frame < 6 ? 0.0f : 1.0f;
        EXPECT_EQ(time.TimeScale(), expected) << "frame " << frame;
    }
}

}  // namespace
