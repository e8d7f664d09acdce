/*
 * Pins down the rules of the player record and of the two small leaderboard messages, without a
 * scene or files. The record tests cover its defaults, the limits of its counters, the saving
 * callback and the exact JSON it is stored as. Reading is strict: a full record is taken apart one
 * member at a time to show which absence or wrong type is refused. The leaderboard tests fix the
 * text that is uploaded and how lists of unequal length are read.
 */
#include <climits>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "game/lobby/LeaderBoardInfo.hpp"
#include "game/lobby/PlayerInfo.hpp"
#include "game/lobby/UserData.hpp"
#include "tests/support/LogCapture.hpp"

namespace Skarden {
namespace {

TEST(UserDataTest, AFreshRecordHoldsTheDefaults) {
    const UserData fresh;
    EXPECT_EQ(fresh.Coin, 800);
    EXPECT_EQ(fresh.BestScore, 0);
    EXPECT_EQ(fresh.N2OSystemLevel + fresh.PropellerLevel + fresh.OfflineEarnLevel, 0);
    EXPECT_EQ(fresh.CarId, 0);
    EXPECT_EQ(fresh.UnlockCars, std::vector<std::int32_t>{0});
    EXPECT_TRUE(fresh.AlreadyWatchAdCount.empty());
    EXPECT_TRUE(fresh.HasUnlockCar(0));
    EXPECT_EQ(fresh.CheckAdTimesByCarId(3), 0);
    // Seven characters for "Player_" and 36 for a GUID in text form, which is 32 hex digits and 4
    // hyphens.
    ASSERT_EQ(fresh.PlayerName.size(), 7u + 36u);
    EXPECT_TRUE(fresh.PlayerName.starts_with("Player_"));
    EXPECT_NE(fresh.PlayerName, UserData().PlayerName) << "every new record has its own GUID";
}

TEST(UserDataTest, CoinsAffordAndSaturate) {
    UserData record;
    // A price equal to the balance is still affordable; one coin more is not.
    EXPECT_TRUE(record.Afford(800));
    EXPECT_FALSE(record.Afford(801));
    record.AddCoin(-300);
    EXPECT_EQ(record.Coin, 500);
    // The balance is 500 here, so a plain sum would overflow the 64-bit range. The result stops at
    // the largest value instead.
    record.AddCoin(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(record.Coin, std::numeric_limits<std::int64_t>::max());
}

TEST(UserDataTest, UnlockingAndLockingKeepEachIdOnce) {
    UserData record;
    // Car 0 is owned from the start, so unlocking it must not add a second entry, just as the
    // repeated 15 must not.
    record.UnlockCar(0);
    record.UnlockCar(15);
    record.UnlockCar(15);
    EXPECT_EQ(record.UnlockCars, (std::vector<std::int32_t>{0, 15}));
    // Locking a car that is not owned changes nothing. Car 0 has no special protection and can be
    // locked like another.
    record.LockCar(7);
    EXPECT_EQ(record.UnlockCars, (std::vector<std::int32_t>{0, 15}));
    record.LockCar(0);
    EXPECT_EQ(record.UnlockCars, std::vector<std::int32_t>{15});
}

TEST(UserDataTest, VideoProgressCountsUpOneEntryPerCarAndSavesEachTime) {
    UserData record;
    int saves = 0;
    // The record does not store itself; it calls this action. Three counted videos therefore mean
    // three saves, even when the same car is counted again.
    record.SaveAction = [&] { ++saves; };
    EXPECT_EQ(record.AddShowAdTimesByCarId(4), 1);
    EXPECT_EQ(record.AddShowAdTimesByCarId(4), 2);
    EXPECT_EQ(record.AddShowAdTimesByCarId(9), 1);
    EXPECT_EQ(saves, 3);
    // Entries are pairs of car id and count, kept in the order in which the cars were first
    // counted.
    EXPECT_EQ(record.AlreadyWatchAdCount, (std::vector<CarUnlock>{{4, 2}, {9, 1}}));
    EXPECT_EQ(record.CheckAdTimesByCarId(4), 2);

    // This record has no SaveAction. The count still goes up to 1, but an error is logged because
    // nothing will store it.
    UserData unowned;
    Testing::LogCapture log;
    EXPECT_EQ(unowned.AddShowAdTimesByCarId(4), 1);
    EXPECT_FALSE(log.Errors().empty()) << "a progress that cannot be saved is not silent";
}

TEST(UserDataTest, StoredFormHasTheRecordsMemberNamesInOrder) {
    UserData record = UserData::Blank();
    record.Coin = 1200;
    record.BestScore = 350;
    record.N2OSystemLevel = 2;
    // Set by hand because a generated name would differ on every run and could not be compared
    // with a fixed text.
    record.PlayerName = "Player_x";
    record.UnlockCars = {0, 15};
    record.AlreadyWatchAdCount = {{2, 1}};
    record.TutorialDone = true;
    // The ordered JSON type keeps members in the order they were written; the plain one sorts them
    // by name and would not match this text.
    EXPECT_EQ(nlohmann::ordered_json(record).dump(),
              R"({"Coin":1200,"BestScore":350,"N2OSystemLevel":2,"PropellerLevel":0,)"
              R"("OfflineEarnLevel":0,"CarId":0,"LastPlayTime":0,"PlayerId":"",)"
              R"("PlayerName":"Player_x","UnlockCars":[0,15],"AlreadyWatchAdCount":)"
              R"([{"Id":2,"AdCount":1}],"TutorialDone":true,"GameCount":0,"HasModifyName":false})");
    record.PlayerId = "ANDROID-1";
    // Passing through the plain type reorders the members, so this also shows that reading goes by
    // name and not by position.
    EXPECT_EQ(nlohmann::json(nlohmann::ordered_json(record)).get<UserData>(), record);
}

TEST(UserDataTest, CountersStopAtTheirLargestValue) {
    UserData record;
    // An empty action is enough to count as saving, so the counting below does not run into the
    // error for a record without one.
    record.SaveAction = [] {};
    record.GameCount = INT32_MAX;
    // One more than INT32_MAX would overflow a signed counter, so both counters must stay where
    // they are.
    record.AlreadyWatchAdCount = {{4, INT32_MAX}};
    record.CountGame();
    EXPECT_EQ(record.GameCount, INT32_MAX);
    EXPECT_EQ(record.AddShowAdTimesByCarId(4), INT32_MAX);
    record.GameCount = 0;
    record.CountGame();
    EXPECT_EQ(record.GameCount, 1);
}

// A record holds every member a new record writes; only the player id may be absent.
TEST(UserDataTest, ReadingNeedsEveryMemberButThePlayerIdAndRefusesWrongOnes) {
    const nlohmann::json full = nlohmann::ordered_json(UserData());
    EXPECT_EQ(full.get<UserData>().Coin, 800);
    for (const char* optional : {"PlayerId"}) {
        nlohmann::json without = full;
        without.erase(optional);
        EXPECT_NO_THROW(without.get<UserData>()) << optional;
        // Null is a separate case from a missing member, and the player id accepts both. The loop
        // below shows that the other members accept neither.
        without[optional] = nullptr;
        EXPECT_NO_THROW(without.get<UserData>()) << optional;
    }
    for (const auto& member : full.items()) {
        if (member.key() == "PlayerId") {
            continue;
        }
        nlohmann::json without = full;
        without.erase(member.key());
        EXPECT_ANY_THROW(without.get<UserData>()) << "without " << member.key();
        without[member.key()] = nullptr;
        EXPECT_ANY_THROW(without.get<UserData>()) << member.key() << " null";
    }
    EXPECT_ANY_THROW(nlohmann::json::parse("{}").get<UserData>());
    EXPECT_ANY_THROW(nlohmann::json::parse("[1,2]").get<UserData>());
    // Wrong types and ranges are refused, not converted. For example 4294967296 is 2 to the power
    // of 32 and would become 0 if cut to 32 bits, which is a real car id, and 1.5 must not be
    // rounded into one.
    for (const char* bad :
         {R"({"Coin":"5"})", R"({"CarId":4294967296})", R"({"UnlockCars":3})",
          R"({"UnlockCars":[1.5]})", R"({"AlreadyWatchAdCount":[7]})",
          R"({"AlreadyWatchAdCount":[{"Id":1}]})", R"({"TutorialDone":1})", R"({"PlayerId":7})"}) {
        nlohmann::json broken = full;
        // Replaces one member in an otherwise complete record, so the refusal can come only from
        // the bad value and not from something missing.
        broken.update(nlohmann::json::parse(bad));
        EXPECT_ANY_THROW(broken.get<UserData>()) << bad;
    }
}

TEST(PlayerInfoTest, UploadsIdNameAndDistance) {
    EXPECT_EQ((PlayerInfo{"ANDROID-1", "Ann", 1234}.ToJson()),
              R"({"Id":"ANDROID-1","Name":"Ann","Distance":1234})");
}

TEST(LeaderBoardInfoTest, ReadsParallelListsAndCutsUnequalOnesToTheEntriesAllThreeHold) {
    std::string error;
    auto board = LeaderBoardInfo::FromJson(
        R"({"Id":["a","b"],"Name":["Ann","Bob"],"Score":["900","850"]})", error);
    ASSERT_TRUE(board.has_value()) << error;
    EXPECT_EQ(board->Name, (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(board->Score[1], "850");
    struct Uneven {
        const char* body;
        LeaderBoardInfo whole;
    };
    // The shortest list decides. Lengths 2, 1 and 2 leave one entry, 3, 3 and 2 leave two, and an
    // empty id list leaves nothing, which is still a valid board.
    for (const Uneven& uneven :
         {Uneven{R"({"Id":["a","b"],"Name":["Ann"],"Score":["900","850"]})",
                 {{"a"}, {"Ann"}, {"900"}}},
          Uneven{R"({"Id":["a","b","c"],"Name":["Ann","Bob","Cy"],"Score":["9","8"]})",
                 {{"a", "b"}, {"Ann", "Bob"}, {"9", "8"}}},
          Uneven{R"({"Id":[],"Name":["Ann"],"Score":["900"]})", {}}}) {
        auto cut = LeaderBoardInfo::FromJson(uneven.body, error);
        ASSERT_TRUE(cut.has_value()) << uneven.body << ": " << error;
        EXPECT_EQ(*cut, uneven.whole) << uneven.body;
    }
    // Unequal lengths are tolerated, but a score given as a number, a missing list or text that is
    // not JSON fails and sets the error.
    for (const char* bad :
         {R"({"Id":["a"],"Name":["Ann"],"Score":[900]})", R"({"Id":[]})", "not json"}) {
        EXPECT_FALSE(LeaderBoardInfo::FromJson(bad, error).has_value()) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace Skarden
