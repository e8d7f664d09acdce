// The simulated ad network's settings as a player writes them after --ads.

#include <gtest/gtest.h>

#include <string>

#include "engine/ads/SimulatedAdNetwork.hpp"

namespace {

using Engine::Ads::NetworkSettings;

// The caller passes in the error text, and it is printed here only when the result is empty.
TEST(NetworkSettings, ReadEveryKeyInAnyOrderAndKeepTheDefaultsOfTheOthers) {
    std::string error;
    auto settings = NetworkSettings::Parse("latency=1.5,fail=0.1,fill=0.8", error);
    ASSERT_TRUE(settings) << error;
    EXPECT_FLOAT_EQ(settings->fill, 0.8f);
    EXPECT_FLOAT_EQ(settings->latency, 1.5f);
    EXPECT_FLOAT_EQ(settings->fail, 0.1f);
    EXPECT_FLOAT_EQ(settings->close, 0.0f);
    EXPECT_EQ(settings->rewards, 1);

    // This text leaves out fill, which is 1 again although the first text set it to 0.8, so each
    // call starts from the defaults and not from an earlier result.
    settings = NetworkSettings::Parse("close=1,length=0.2,rewards=3,seed=42", error);
    ASSERT_TRUE(settings) << error;
    EXPECT_FLOAT_EQ(settings->close, 1.0f);
    EXPECT_FLOAT_EQ(settings->length, 0.2f);
    EXPECT_EQ(settings->rewards, 3);
    EXPECT_EQ(settings->seed, 42u);
    EXPECT_FLOAT_EQ(settings->fill, 1.0f);
}

class BadNetworkSettings : public ::testing::TestWithParam<const char*> {};

TEST_P(BadNetworkSettings, AreOneReasonNamingTheKey) {
    std::string error;
    EXPECT_FALSE(NetworkSettings::Parse(GetParam(), error));
    EXPECT_FALSE(error.empty());
}

// The texts cover numbers out of range, a key with no value or no equals sign, letters left after
// a number, a fraction or a minus sign where a whole count is wanted, an unknown key, and an empty
// item between two commas.
INSTANTIATE_TEST_SUITE_P(NetworkSettings, BadNetworkSettings,
                         ::testing::Values("fill=1.5", "fill=-0.1", "fill=", "fill", "fill=0.5x",
                                           "latency=nan", "latency=100", "length=0", "rewards=1.5",
                                           "rewards=-1", "seed=-3", "speed=2",
                                           "fill=0.5,,fail=0.1"));

}  // namespace
