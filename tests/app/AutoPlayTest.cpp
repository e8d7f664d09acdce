/*
 * Plays seeded rounds of the main scene headless and checks the JSON line that comes out of each
 * round, then checks the command line that sets such runs up. The Autoplay helpers build a session
 * on a data folder, let the built-in player drive the input frame by frame, and hand back its
 * lines with a path hash. Progress lives in the data folder, so a test that passes the same folder
 * twice continues the earlier game, while a new folder starts afresh. The random generators and
 * the data folder are process-wide, which is why they are set again before every session.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/play/AutoPlayer.hpp"
#include "app/play/CommandLine.hpp"
#include "app/play/GameSession.hpp"
#include "engine/core/Random.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/round/Formula.hpp"
#include "tests/support/TempDir.hpp"

namespace {

struct Played {
    std::vector<std::string> lines;
    std::uint64_t pathHash = 0;
};

// The program's autoplay: the main scene, the built-in player and a seed, in a data folder.
Played Autoplay(const Testing::TempDir& data, const Skarden::AutoPlayOptions& options) {
    Skarden::RegisterAllComponents();
    Engine::DataFolder::Use(data.Path());
    // Two separate generators feed the game, and both keep their state between runs in one
    // process. Leaving either unseeded would let an earlier run change this one.
    QuorvelFramework::Runtime::Utility::Random::SetSeed(static_cast<std::int32_t>(options.seed));
    Engine::Random::Shared().SetSeed(options.seed);
    Engine::Preferences store(data / "preferences.json");
    Skarden::GameSession session;
    std::string error;
    // An ASSERT macro returns without a value, so it can't be used in a function that returns
    // Played; the callers assert on the number of lines instead.
    EXPECT_TRUE(session.Load("Scenes/Main", error)) << error;
    // Settings go to the test's own store. It is declared before the session and so outlives the
    // components that point to it.
    for (auto* settings :
         session.Scene().FindComponents<QuorvelFramework::Runtime::SettingComponent>()) {
        settings->UseStore(store);
    }
    Skarden::AutoPlayer player(options, [](const std::string&) {});
    EXPECT_TRUE(player.Watch(session.Scene()));
    // The driver holds the player by reference, so frames may be stepped only while the player is
    // alive.
    session.Input().SetDriver([&player](Engine::InputState& state, const Engine::Time& time) {
        player.Drive(state, time);
    });
    // The limit is 3000 frames a round, 100 seconds of game time at 30 frames a second. A player
    // that gets stuck therefore fails the check below instead of hanging the test.
    for (int frame = 0; frame < options.rounds * 3000 && !player.Done(); ++frame) {
        session.App().Step(1.0f / 30.0f);
    }
    EXPECT_TRUE(player.Done());
    return {player.Lines(), player.PathHash()};
}

// Leaves the tap style and the buying choice at their defaults.
Played Autoplay(const Testing::TempDir& data, std::uint32_t seed, int rounds) {
    Skarden::AutoPlayOptions options;
    options.rounds = rounds;
    options.seed = seed;
    return Autoplay(data, options);
}

TEST(AutoPlay, SameSeedPlaysTheSameRoundsAndASecondRunGoesOnFromTheRecord) {
    Testing::TempDir first;
    Testing::TempDir second;
    const Played a = Autoplay(first, 7, 3);
    const Played b = Autoplay(second, 7, 3);
    ASSERT_EQ(a.lines.size(), 3u);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.pathHash, b.pathHash);

    // Every round's result panel pays twice its distance, taken with Receive; the player spends
    // coins on upgrades in the lobby before it, at the formula's prices.
    std::int64_t coins = 800;
    std::int64_t best = 0;
    // Levels are compared with those of the line before; a fresh folder starts all three at 0.
    std::vector<int> levels = {0, 0, 0};
    for (const std::string& text : a.lines) {
        const auto line = nlohmann::json::parse(text);
        for (const char* key : {"round", "car", "levels", "windows", "taps", "jump", "distance",
                                "rotation", "coins", "best", "end", "frames", "collected"}) {
            EXPECT_TRUE(line.contains(key)) << key;
        }
        const auto now = line["levels"].get<std::vector<int>>();
        std::int64_t spent = 0;
        for (std::size_t kind = 0; kind < 3; ++kind) {
            // Adds up the price of every level gained since the last line: going from 1 to 3 costs
            // UpgradeCost(1) + UpgradeCost(2), and an unchanged level costs nothing.
            for (int level = levels[kind]; level < now[kind]; ++level) {
                spent += Skarden::Formula::UpgradeCost(level);
            }
        }
        const auto collected = line["collected"].get<std::int64_t>();
        // The distance loses its fraction before it is doubled: 123.9 m pays 246, not 247.
        EXPECT_EQ(collected, 2 * static_cast<std::int64_t>(line["distance"].get<double>()));
        // With 800 coins before, 300 spent and 246 collected, the line must show 746.
        EXPECT_EQ(line["coins"].get<std::int64_t>(), coins - spent + collected);
        EXPECT_GE(line["best"].get<std::int64_t>(), best);
        coins = line["coins"].get<std::int64_t>();
        best = line["best"].get<std::int64_t>();
        levels = now;
    }
    // Without a purchase the sums above would hold with nothing spent and prove nothing about the
    // prices.
    EXPECT_GT(levels[0] + levels[1], 0) << "the player bought upgrades";
    // The first folder again, with another seed, so whatever carries over must come from the saved
    // record.
    const Played again = Autoplay(first, 8, 1);
    ASSERT_EQ(again.lines.size(), 1u);
    const auto line = nlohmann::json::parse(again.lines.front());
    EXPECT_GE(line["levels"].get<std::vector<int>>()[0], levels[0]) << "it goes on from the record";
    EXPECT_GE(line["best"].get<std::int64_t>(), best);
}

// Runs each buying choice on a fresh folder and looks at which of the three levels left zero.
TEST(AutoPlay, ItBuysOnlyTheUpgradeItWasToldToThroughTheLobbysButtons) {
    struct Case {
        Skarden::BuyChoice buy;
        std::vector<bool> bought;
    };
    // The flags follow the order of the line's levels array: N2OSystem, Propeller, OfflineEarn.
    const Case cases[] = {{Skarden::BuyChoice::N2OSystem, {true, false, false}},
                          {Skarden::BuyChoice::Propeller, {false, true, false}},
                          {Skarden::BuyChoice::OfflineEarn, {false, false, true}},
                          {Skarden::BuyChoice::None, {false, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buy));
        Testing::TempDir data;
        Skarden::AutoPlayOptions options;
        options.buy = c.buy;
        options.taps = Skarden::TapStyle::Perfect;
        options.rounds = 2;
        const Played run = Autoplay(data, options);
        ASSERT_EQ(run.lines.size(), 2u);
        // Levels accumulate, so the second line covers what was bought before either round.
        const auto levels = nlohmann::json::parse(run.lines[1])["levels"].get<std::vector<int>>();
        for (std::size_t kind = 0; kind < 3; ++kind) {
            // Compares bought with not bought, so the test does not depend on how many levels the
            // coins pay for.
            EXPECT_EQ(levels[kind] > 0, c.bought[kind]) << kind;
        }
    }
}

TEST(AutoPlay, TapStylesGradeAsNamed) {
    struct Case {
        Skarden::TapStyle style;
        std::vector<std::string> grades;
    };
    // A late tap leaves a single Fail and no tap after it; early tapping leaves no graded tap at
    // all.
    const Case cases[] = {{Skarden::TapStyle::Perfect, {"Perfect", "Perfect", "Perfect"}},
                          {Skarden::TapStyle::Great, {"Great", "Great", "Great"}},
                          {Skarden::TapStyle::Good, {"Good", "Good", "Good"}},
                          {Skarden::TapStyle::Late, {"Fail"}},
                          {Skarden::TapStyle::Early, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        Testing::TempDir data;
        Skarden::AutoPlayOptions options;
        options.taps = c.style;
        // The first round is coached, which grades every accepted tap Perfect.
        options.rounds = 2;
        const Played run = Autoplay(data, options);
        ASSERT_EQ(run.lines.size(), 2u);
        std::vector<std::string> grades;
        const auto second = nlohmann::json::parse(run.lines[1]);
        for (const auto& tap : second["taps"]) {
            grades.push_back(tap["grade"].get<std::string>());
        }
        // The whole list is compared, so a missing or an extra tap fails as surely as a wrong
        // grade.
        EXPECT_EQ(grades, c.grades);
    }
}

// Parses good argument lists one after another, then a table of bad ones. Each result replaces the
// last, so an option not given shows its default, such as "cheapest" for buy.
TEST(CommandLine, ReadsTheAutoplayOptionsAndRejectsBadValues) {
    std::string error;
    auto line = Skarden::ParseCommandLine({"--headless", "--autoplay", "20", "--taps", "perfect",
                                           "--hold", "0.5", "--seed", "1", "--frame-rate", "60"},
                                          error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->autoplay, 20);
    EXPECT_EQ(line->taps, "perfect");
    // 0.5 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(line->holdSeconds, 0.5f);
    EXPECT_EQ(line->seed, 1u);
    EXPECT_EQ(line->frameRate, 60);
    EXPECT_EQ(line->buy, "cheapest");
    line = Skarden::ParseCommandLine({"--buy", "offline"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->buy, "offline");
    line = Skarden::ParseCommandLine({"--no-upgrades"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->buy, "none");
    line = Skarden::ParseCommandLine({"--hold", "full"}, error);
    ASSERT_TRUE(line);
    // "full" is a valid word for --hold and sets no number of seconds.
    EXPECT_FALSE(line->holdSeconds);
    EXPECT_EQ(line->safeArea, 0.0f);
    line = Skarden::ParseCommandLine({"--safe-area", "44"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->safeArea, 44.0f);

    // Covers missing values, numbers out of range, and unknown words. "nan" has its own entry
    // because it can parse as a float and yet compares false with every limit.
    const std::vector<std::vector<std::string>> bad = {
        {"--autoplay", "0"},     {"--autoplay"},
        {"--taps", "sometimes"}, {"--hold", "-1"},
        {"--seed", "-3"},        {"--hold", "nan"},
        {"--safe-area", "-4"},   {"--safe-area", "notch"},
        {"--buy", "everything"}, {"--buy"},
    };
    for (const auto& arguments : bad) {
        SCOPED_TRACE(arguments.front());
        // Cleared so that a message left by the previous case can't satisfy the search below.
        error.clear();
        EXPECT_FALSE(Skarden::ParseCommandLine(arguments, error));
        EXPECT_NE(error.find(arguments.front()), std::string::npos) << error;
    }
}

}  // namespace
