/*
 * Drives the auto-save timer with half-second frames and counts how often the action runs. An
 * interval under ten seconds or an empty action is refused; otherwise the save comes in the first
 * frame whose summed real time exceeds the interval.
 */
#include <gtest/gtest.h>

#include "tests/framework/storage/StorageFixture.hpp"
#include "tests/support/LogCapture.hpp"

namespace Testing {
namespace {

using AutoSaveTest = StorageTest;

TEST_F(AutoSaveTest, AnIntervalBelowTenSecondsOrNoActionLeavesItOff) {
    int saves = 0;
    Save().EnableAutoSave([&] { ++saves; }, 9.5f);
    EXPECT_FALSE(Save().AutoSaveEnabled());
    Save().EnableAutoSave({}, 30.0f);
    EXPECT_FALSE(Save().AutoSaveEnabled());
    // 40 frames make 20 seconds, well past the refused 9.5.
    for (int frame = 0; frame < 40; ++frame) {
        GetScene().Frame(0.5f);
    }
    EXPECT_EQ(saves, 0);
}

TEST_F(AutoSaveTest, SavesInTheFirstFrameAfterTheIntervalOfRealTime) {
    LogCapture log;
    int saves = 0;
    Save().EnableAutoSave([&] { ++saves; }, 10.0f);
    ASSERT_TRUE(Save().AutoSaveEnabled());
    EXPECT_TRUE(log.Contains("开启自动保存"));
    // Paused game time does not hold the timer back: it runs on real time.
    GetScene().GetTime().SetTimeScale(0.0f);
    for (int frame = 0; frame < 20; ++frame) {
        GetScene().Frame(0.5f);
    }
    EXPECT_EQ(saves, 0) << "exactly 10 seconds is not past the interval";
    GetScene().Frame(0.5f);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(log.Contains("开始自动保存"));
    EXPECT_TRUE(log.Contains("自动保存结束，耗时0.0秒"));
    // 21 frames make 10.5 seconds, just enough to pass the interval once more.
    for (int frame = 0; frame < 21; ++frame) {
        GetScene().Frame(0.5f);
    }
    EXPECT_EQ(saves, 2);
}

}  // namespace
}  // namespace Testing
