/*
 * Checks how a player record is created, saved and recovered through the encrypted save component.
 * Loading tries the stored file, then its backup, and finally makes a new record with an id from
 * the callback it is given. The tests write damaged or hand-made files straight to the paths the
 * save component reports, then load through the normal route. What was saved earlier decides what
 * the backup holds, so the order of saves matters.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/DataFolder.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/storage/Rijndael.hpp"
#include "framework/storage/SaveComponent.hpp"
#include "game/lobby/PlayerRecord.hpp"
#include "tests/framework/storage/StorageFixture.hpp"
#include "tests/support/LogCapture.hpp"

namespace Skarden {
namespace {

using PlayerRecordTest = Testing::StorageTest;

TEST_F(PlayerRecordTest, AFirstLaunchCreatesARecordForTheDevice) {
    UserData record = PlayerRecord::Load(Save(), [] { return std::string("ANDROID-abc"); }).Take();
    EXPECT_EQ(record.PlayerId, "ANDROID-abc");
    EXPECT_EQ(record.Coin, 800);
    // Loading creates the record in memory only; no file exists until something saves it.
    EXPECT_FALSE(std::filesystem::exists(Save().JsonPath(PlayerRecord::FileName)));
}

TEST_F(PlayerRecordTest, ASavedRecordLoadsBackEqualKeepingItsIdentity) {
    UserData record = PlayerRecord::Create("ANDROID-abc");
    record.AddCoin(450);
    record.UnlockCar(15);
    record.AddShowAdTimesByCarId(2);
    // Far beyond 32 bits, so the round trip also covers a large 64-bit time.
    record.LastPlayTime = 638'500'000'000'000'000;
    ASSERT_TRUE(PlayerRecord::Save(Save(), record));
    const UserData loaded =
        PlayerRecord::Load(Save(), [] { return std::string("ANDROID-other"); }).Take();
    EXPECT_EQ(loaded, record);
    EXPECT_EQ(loaded.PlayerId, "ANDROID-abc");

    // Decrypts the file directly to see the stored text itself: 800 coins at the start plus 450
    // make 1250, and Coin is written first.
    const std::string json = QuorvelFramework::Runtime::Rijndael::RijndaelDecrypt(
        Testing::Slurp(Save().JsonPath("UserData")), Testing::TestKey);
    EXPECT_TRUE(json.starts_with(R"({"Coin":1250,"BestScore":0,)")) << json;
}

TEST_F(PlayerRecordTest, ADamagedRecordFallsBackToTheBackupThenToANewRecord) {
    UserData first = PlayerRecord::Create("ANDROID-abc");
    ASSERT_TRUE(PlayerRecord::Save(Save(), first));
    UserData second = first;
    second.BestScore = 900;
    // The second save leaves the first record as the backup. With the main file damaged, loading
    // therefore returns the record with a BestScore of 0 and not the one with 900.
    ASSERT_TRUE(PlayerRecord::Save(Save(), second));
    Testing::Put(Save().JsonPath("UserData"), "damaged");

    Testing::LogCapture log;
    EXPECT_EQ(PlayerRecord::Load(Save(), [] { return std::string("ANDROID-abc"); }).Take(), first);
    EXPECT_TRUE(log.Contains(Save().JsonPath("UserData").string()));

    Testing::Put(Save().JsonPath("UserData"), "damaged again");
    Testing::Put(Save().BackupPath("UserData"), "and the backup too");
    const UserData fresh =
        PlayerRecord::Load(Save(), [] { return std::string("ANDROID-abc"); }).Take();
    EXPECT_EQ(fresh.Coin, 800);
    // Each new record gets a name of its own, so a different name shows that this one was newly
    // made and not recovered.
    EXPECT_NE(fresh.PlayerName, first.PlayerName);
}

// An id-less record (older ones stored it as null) gets the device's id at load, and is
// written with the id as a text.
TEST_F(PlayerRecordTest, ARecordWithoutAnIdGetsOneAtLoad) {
    nlohmann::json stored = nlohmann::ordered_json(PlayerRecord::Create(""));
    EXPECT_EQ(stored["PlayerId"], "");
    // Stands in for the old form. The text is encrypted with the same key below, so loading meets
    // a well-formed file in which just the id is null.
    stored["PlayerId"] = nullptr;
    Testing::Put(
        Save().JsonPath(PlayerRecord::FileName),
        QuorvelFramework::Runtime::Rijndael::RijndaelEncrypt(stored.dump(), Testing::TestKey));
    auto loaded = PlayerRecord::Load(Save(), [] { return std::string("ANDROID-new"); });
    ASSERT_TRUE(loaded.IsLoaded()) << loaded.Error();
    EXPECT_EQ(loaded.Value().PlayerId, "ANDROID-new");
}

// Replays the damaged player records: each one loads or is reported damaged, never more.
TEST_F(PlayerRecordTest, CorpusOfDamagedRecordsNeverCrashes) {
    const auto corpus =
        Testing::SourceDir() / "tests" / "framework" / "storage" / "corpus" / "records";
    // Counts the files, because an empty folder would otherwise let the test pass without checking
    // anything.
    int replayed = 0;
    for (const auto& file : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(file.path().filename().string());
        Testing::Put(Save().JsonPath("UserData"), Testing::Slurp(file.path()));
        // Goes to the save component directly, since PlayerRecord::Load would hide the damage
        // behind a backup or a new record.
        auto loaded = Save().JsonLoad<UserData>("UserData");
        if (file.path().filename() == "good.json") {
            ASSERT_TRUE(loaded.IsLoaded()) << loaded.Error();
            EXPECT_EQ(loaded.Value().PlayerId, "ANDROID-test");
            EXPECT_EQ(loaded.Value().UnlockCars, (std::vector<std::int32_t>{0, 15}));
        } else {
            EXPECT_TRUE(loaded.IsDamaged());
            EXPECT_NE(loaded.Error().find("UserData.json"), std::string::npos) << loaded.Error();
        }
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace Skarden
