#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "tests/framework/storage/StorageFixture.hpp"

namespace Testing {
namespace {

using KillDuringSaveTest = StorageTest;

// A child saves the record in a loop, counting up, and is killed at random moments. Every
// time, the record on disk reads back whole: the one before or a later one, never half.
TEST_F(KillDuringSaveTest, ARecordKilledMidSaveStillLoadsOldOrNew) {
    Progress record;
    record.Tags.assign(64, std::string(40, 'x'));
    ASSERT_EQ(Save().JsonSave("Record", record), std::nullopt);

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMicroseconds(0, 8000);
    std::int32_t lastSeen = 0;
    for (int kill = 0; kill < 30; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Progress saving = record;
            for (std::int32_t level = lastSeen + 1;; ++level) {
                saving.Level = level;
                if (Save().JsonSave("Record", saving)) {
                    ::_exit(3);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";

        auto loaded = Save().JsonLoad<Progress>("Record");
        ASSERT_TRUE(loaded.IsLoaded()) << "after kill " << kill << ": " << loaded.Error();
        EXPECT_GE(loaded.Value().Level, lastSeen);
        EXPECT_EQ(loaded.Value().Tags, record.Tags);
        lastSeen = loaded.Value().Level;
        auto backup = Save().JsonLoadRecovering<Progress>("Record");
        ASSERT_TRUE(backup.IsLoaded()) << backup.Error();
    }
    EXPECT_GT(lastSeen, 0) << "the children saved nothing before being killed";
    // The killed children's temporary files go with the next save of the same file.
    ASSERT_EQ(Save().JsonSave("Record", record), std::nullopt);
    for (const auto& entry : std::filesystem::directory_iterator(Temp() / "Save")) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << entry.path();
    }
}

}  // namespace
}  // namespace Testing
