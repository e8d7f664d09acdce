#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/play/AutoPlayer.hpp"
#include "app/play/GameSession.hpp"
#include "engine/core/Random.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/round/CarControl.hpp"
#include "tests/support/TempDir.hpp"

namespace {

struct Round {
    bool ended = false;
    nlohmann::json line;
    // Game seconds the round took, and the bound its car's failsafe set.
    double seconds = 0.0;
    double runUpSeconds = 0.0;
    double longestFlight = 0.0;
};

// One round of the program's autoplay, the tutorial done, at the given nitrous and propeller
// levels and frame rate; stopped after an hour of game time.
Round PlayOne(std::uint32_t seed, int level, int frameRate, Skarden::TapStyle taps) {
    Testing::TempDir data;
    Skarden::RegisterAllComponents();
    Engine::DataFolder::Use(data.Path());
    QuorvelFramework::Runtime::Utility::Random::SetSeed(static_cast<std::int32_t>(seed));
    Engine::Random::Shared().SetSeed(seed);
    Engine::Preferences store(data / "preferences.json");
    Skarden::GameSession session;
    std::string error;
    EXPECT_TRUE(session.Load("Scenes/Main", error)) << error;
    for (auto* settings :
         session.Scene().FindComponents<QuorvelFramework::Runtime::SettingComponent>()) {
        settings->UseStore(store);
    }
    Skarden::AutoPlayOptions options;
    options.seed = seed;
    options.taps = taps;
    options.buy = Skarden::BuyChoice::None;
    Skarden::AutoPlayer player(options, [](const std::string&) {});
    EXPECT_TRUE(player.Watch(session.Scene()));
    session.Input().SetDriver([&player](Engine::InputState& state, const Engine::Time& time) {
        player.Drive(state, time);
    });
    const float step = 1.0f / static_cast<float>(frameRate);
    // The round owner loads the record in the first frame.
    session.App().Step(step);
    auto* central = session.Scene().FindComponents<Skarden::CentralControlComponent>().front();
    central->UserData.N2OSystemLevel = level;
    central->UserData.PropellerLevel = level;
    central->UserData.TutorialDone = true;
    const Skarden::CarControl& car = *central->CarControl;
    Round round;
    const auto limit = static_cast<std::uint64_t>(3600 * frameRate);
    for (std::uint64_t frame = 0; frame < limit && !player.Done(); ++frame) {
        if (car.State == Skarden::CarState::FirstAccelerate) {
            round.runUpSeconds = static_cast<double>(car.JumpAddForceTime()) + 1.5;
            round.longestFlight = static_cast<double>(car.LongestFlightSeconds());
        }
        session.App().Step(step);
    }
    round.ended = player.Done();
    if (round.ended) {
        round.line = nlohmann::json::parse(player.Lines().front());
        round.seconds = round.line["frames"].get<double>() / frameRate;
    }
    return round;
}

// At the highest levels a car can fly past the end of the road or fall where nothing is; the
// car's failsafe still ends every round, with the distance flown, and never later than its
// bound: the run-up, the longest flight, the time-out and the rotation score's two seconds.
// Twenty seeds for each level and frame rate, five to a case so that the cases run side by side.
class EveryRoundEnds : public ::testing::TestWithParam<std::tuple<int, int, std::uint32_t>> {};

TEST_P(EveryRoundEnds, WithTheDistanceFlownAndWithinTheBound) {
    const auto [level, frameRate, firstSeed] = GetParam();
    for (std::uint32_t seed = firstSeed; seed < firstSeed + 5; ++seed) {
        SCOPED_TRACE(seed);
        const Round round = PlayOne(seed, level, frameRate, Skarden::TapStyle::Random);
        ASSERT_TRUE(round.ended);
        const auto end = round.line["end"].get<std::string>();
        EXPECT_TRUE(end == "rest" || end == "timeout" || end == "lost") << end;
        const double distance = round.line["distance"].get<double>();
        EXPECT_TRUE(std::isfinite(distance) && distance > 0.0) << distance;
        EXPECT_EQ(round.line["best"].get<std::int64_t>(), static_cast<std::int64_t>(distance));
        ASSERT_GT(round.longestFlight, 0.0);
        EXPECT_LT(round.seconds, 5.0 + round.runUpSeconds + round.longestFlight + 30.0 + 2.0);
    }
}

INSTANTIATE_TEST_SUITE_P(HighestLevels, EveryRoundEnds,
                         ::testing::Combine(::testing::Values(80, 90), ::testing::Values(30, 60),
                                            ::testing::Values(1u, 6u, 11u, 16u)));

// The pushes applied once a frame are scaled by the frame's time: the same seed and taps fly
// as far at 60 and 144 frames per second as at 30. One case per tap style and level, so that
// the cases run side by side.
struct SameTapsCase {
    Skarden::TapStyle taps;
    int level;
};

class SameTaps : public ::testing::TestWithParam<SameTapsCase> {};

TEST_P(SameTaps, FlyAsFarAtAnyFrameRate) {
    const SameTapsCase c = GetParam();
    const Round reference = PlayOne(3, c.level, 30, c.taps);
    ASSERT_TRUE(reference.ended);
    const double at30 = reference.line["distance"].get<double>();
    ASSERT_GT(at30, 500.0);
    for (int frameRate : {60, 144}) {
        SCOPED_TRACE(frameRate);
        const Round round = PlayOne(3, c.level, frameRate, c.taps);
        ASSERT_TRUE(round.ended);
        EXPECT_NEAR(round.line["distance"].get<double>(), at30, 0.03 * at30);
    }
}

INSTANTIATE_TEST_SUITE_P(TapStyles, SameTaps,
                         ::testing::Values(SameTapsCase{Skarden::TapStyle::Perfect, 0},
                                           SameTapsCase{Skarden::TapStyle::Great, 10},
                                           SameTapsCase{Skarden::TapStyle::Good, 30}),
                         [](const ::testing::TestParamInfo<SameTapsCase>& param) {
                             return "Level" + std::to_string(param.param.level);
                         });

}  // namespace
