/*
 * Checks what happens to the player's record around a round: the reward for time away, the scoring
 * and saving at the round's end, the choice of car and the distance unlocks. Two tests write
 * fields of `central->UserData` and call one method of the round owner directly. The round-end
 * test instead plays a round through the scene's frame loop and reads the outcome from a listener,
 * the record, the car and the save file.
 */
#include <cstdint>
#include <filesystem>

#include <gtest/gtest.h>

#include "framework/storage/SaveComponent.hpp"
#include "game/Game.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/lobby/PlayerRecord.hpp"
#include "game/round/Car.hpp"
#include "tests/game/round/RoundScene.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Skarden::CarState;

class RoundFlowTest : public Testing::RoundScene {};

constexpr std::int64_t kSecond = 10'000'000;

TEST_F(RoundFlowTest, OfflineRewardCountsWholeMinutesUpToTwoHours) {
    struct Case {
        std::int64_t away;
        std::int32_t level;
        std::int64_t reward;
    };
    // At level 0 a whole minute pays 20, so 150 s counts as 2 minutes and gives 40. Five hours are
    // cut to 120 minutes, and 2760 / 120 makes 23 a minute at level 3. The negative case puts the
    // last play time an hour ahead of now, which must pay nothing.
    const Case cases[] = {
        {59 * kSecond, 0, 0},          {60 * kSecond, 0, 20},   {150 * kSecond, 0, 40},
        {5 * 3600 * kSecond, 3, 2760}, {-3600 * kSecond, 0, 0},
    };
    const std::int64_t now = Skarden::CentralControlComponent::NowTicks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        // Stamp and check share one `now`, so the time away is exact and 59 s cannot drift into a
        // full minute.
        central->UserData.LastPlayTime = now - c.away;
        central->UserData.OfflineEarnLevel = c.level;
        EXPECT_EQ(central->CheckOfflineReward(now), c.reward);
    }
    // Never stamped: nothing, however long ago that would be.
    central->UserData.LastPlayTime = 0;
    EXPECT_EQ(central->CheckOfflineReward(now), 0);
}

TEST_F(RoundFlowTest, RoundEndScoresPaysSavesAndResetsTheCar) {
    central->UserData.TutorialDone = true;
    const std::int64_t coins = central->UserData.Coin;
    Skarden::CentralControlComponent::RoundResult result;
    // The listener stays registered, so the second round below overwrites `result` as well.
    central->AddRoundEndListener(
        [&](const Skarden::CentralControlComponent::RoundResult& ended) { result = ended; });
    const Skarden::Car* model = car->Car.Get();
    StartRound();
    TapInWindow(0.9f);
    TapInWindow(0.9f);
    TapInWindow(0.9f);
    ASSERT_TRUE(RunUntil([this] { return !central->InRound(); }));

    ASSERT_GT(result.Distance, 100.0);
    // The cast drops the fraction: a distance of 140.9 scores 140.
    EXPECT_EQ(result.Score, static_cast<std::int64_t>(result.Distance));
    EXPECT_TRUE(result.NewRecord);
    const Skarden::UserData& record = central->UserData;
    EXPECT_EQ(record.BestScore, result.Score);
    EXPECT_EQ(record.Coin, coins) << "the result panel pays";
    EXPECT_EQ(record.GameCount, 1);
    EXPECT_NE(record.LastPlayTime, 0);
    EXPECT_EQ(car->State, CarState::Wait);
    EXPECT_EQ(car->Distance, 0.0);
    EXPECT_EQ(car->GetTransform().Position(), glm::vec3(0.0f));
    EXPECT_EQ(car->Car.Get(), model) << "the same car model, renewed";
    // Its Receive takes twice the score, and saves.
    CollectRewards();
    EXPECT_EQ(record.Coin, coins + 2 * result.Score);

    auto* save = Skarden::Game::Save();
    ASSERT_NE(save, nullptr);
    auto stored = save->JsonLoad<Skarden::UserData>(Skarden::PlayerRecord::FileName);
    ASSERT_TRUE(stored.IsLoaded());
    EXPECT_EQ(stored.Value(), record);

    // Equal to the best is no new record.
    central->UserData.BestScore = result.Score;
    StartRound();
    // The extra half metre is cut off again, so the score equals the best exactly.
    car->Distance = static_cast<double>(result.Score) + 0.5;
    // A car in Finish with its body asleep ends the round without a flight.
    car->State = CarState::Finish;
    car->Rigidbody->Sleep();
    ASSERT_TRUE(RunUntil([this] { return !central->InRound(); }));
    EXPECT_FALSE(result.NewRecord);
}

TEST_F(RoundFlowTest, CarWithoutConfigurationFallsBackToTheFirstOwnedCar) {
    Testing::LogCapture log;
    central->UserData.CarId = 999;
    central->GenerateCar();
    EXPECT_EQ(central->CarData.Id, 0);
    // The fallback changes the car in use, while the record keeps the id it was given.
    EXPECT_EQ(central->UserData.CarId, 999);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors().front().find("car 999"), std::string::npos);
    EXPECT_TRUE(car->Car);
}

TEST_F(RoundFlowTest, ReachingADistanceUnlocksOneCarPerRoundEnd) {
    auto* configs = Skarden::Game::Data();
    ASSERT_NE(configs, nullptr);
    central->UserData.BestScore = 1'000'000;
    std::size_t reachable = 0;
    for (const Skarden::CarData& config : configs->CarDataList) {
        reachable += config.UnlockType == Skarden::UnlockType::Distance &&
                     !central->UserData.HasUnlockCar(config.Id);
    }
    // Both calls below need a car left to unlock.
    ASSERT_GE(reachable, 2u);
    const std::size_t owned = central->UserData.UnlockCars.size();
    central->CheckCanUnlockCar();
    EXPECT_EQ(central->UserData.UnlockCars.size(), owned + 1);
    central->CheckCanUnlockCar();
    EXPECT_EQ(central->UserData.UnlockCars.size(), owned + 2);
}

}  // namespace
