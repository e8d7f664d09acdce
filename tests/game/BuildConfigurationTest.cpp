/*
 * Checks how the build configuration is read from the content folder: the shipped file loads
 * without an error, a broken or absent one falls back to defaults with an error, and one bad field
 * costs that field alone. The content root is process-wide, so each test that points it at a
 * temporary folder puts the old one back. Log lines are captured from before the load, since the
 * errors are raised while loading.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/Assets.hpp"
#include "game/BuildConfiguration.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Skarden::BuildConfiguration;
using Skarden::MarketPlatform;

TEST(BuildConfiguration, TheShippedFileReadsCleanly) {
    Testing::LogCapture log;
    BuildConfiguration configuration = BuildConfiguration::Load();
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(configuration.ShowLog);
    EXPECT_EQ(&BuildConfiguration::Instance(), &BuildConfiguration::Instance());
}

// The numbers are joined with dots and without padding, so 1, 2 and 30 give "1.2.30".
TEST(BuildConfiguration, VersionCodeJoinsTheThreeNumbers) {
    BuildConfiguration configuration;
    configuration.MainVer = 1;
    configuration.SubVer = 2;
    configuration.BuildVer = 30;
    EXPECT_EQ(configuration.VersionCode(), "1.2.30");
}

// A content folder of its own holding one build configuration text (or none).
class BrokenConfiguration : public ::testing::TestWithParam<const char*> {
  protected:
    // The old root is remembered before it is replaced. A null parameter writes nothing, which
    // makes the case of a missing file.
    void SetUp() override {
        previousRoot = Engine::Assets::ContentRoot();
        Engine::Assets::SetContentRoot(content.Path());
        if (GetParam() != nullptr) {
            std::filesystem::create_directories(content / "Config");
            std::ofstream(content / "Config" / "BuildConfiguration.json") << GetParam();
        }
    }
    // Runs even when an assertion ends the test body early, so a failing case does not leave its
    // folder as the root for later tests.
    void TearDown() override { Engine::Assets::SetContentRoot(previousRoot); }

    Testing::TempDir content;
    std::filesystem::path previousRoot;
};

TEST_P(BrokenConfiguration, IsAnErrorNamingTheFileAndFallsBackToLogOnNoChannel) {
    Testing::LogCapture log;
    BuildConfiguration configuration = BuildConfiguration::Load();
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_TRUE(log.Contains("Config/BuildConfiguration"));
    EXPECT_TRUE(configuration.ShowLog);
    EXPECT_EQ(configuration.MarketPlatform, MarketPlatform::None);
}

// In order: no file, a truncated object, an array in place of an object, words where other kinds
// belong, and a platform number out of range. The last text names the platform twice; 6 alone
// would be Mi, so the expected None shows that the later 99 counts.
INSTANTIATE_TEST_SUITE_P(Hub, BrokenConfiguration,
                         ::testing::Values(nullptr, "{\"MainVer\": 1,", "[1, 2]",
                                           "{\"ShowLog\": \"yes\", \"MarketPlatform\": \"Mi\"}",
                                           "{\"MarketPlatform\": 9}",
                                           "{\"MarketPlatform\": 6, \"MiAppId\": 5, "
                                           "\"ShowLog\": 0, \"Colour\": 1, "
                                           "\"MarketPlatform\": 99}"));

TEST(BuildConfiguration, AFieldOfTheWrongKindKeepsOnlyThatDefault) {
    Testing::TempDir content;
    const auto previousRoot = Engine::Assets::ContentRoot();
    Engine::Assets::SetContentRoot(content.Path());
    std::filesystem::create_directories(content / "Config");
    std::ofstream(content / "Config" / "BuildConfiguration.json")
        << R"({"MainVer": 2, "SubVer": "one", "BuildVer": 7, "MarketPlatform": 6})";
    Testing::LogCapture log;
    BuildConfiguration configuration = BuildConfiguration::Load();
    Engine::Assets::SetContentRoot(previousRoot);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(log.Contains("SubVer"));
    // SubVer holds a word and stays at 0, while the fields around it are still read: 2, 0 and 7
    // give "2.0.7".
    EXPECT_EQ(configuration.VersionCode(), "2.0.7");
    EXPECT_EQ(configuration.MarketPlatform, MarketPlatform::Mi);
}

}  // namespace
