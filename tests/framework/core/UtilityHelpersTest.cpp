/*
 * Checks the small Utility helpers one by one: MD5, angles and clamping, folder copying, date
 * records, colours and JSON. Most tests are tables or round trips with known answers. Failures are
 * reported in two ways: file and JSON errors go to the log and show in the return value, while a
 * bad date record throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "framework/core/UtilityColor.hpp"
#include "framework/core/UtilityDateTime.hpp"
#include "framework/core/UtilityFile.hpp"
#include "framework/core/UtilityJson.hpp"
#include "framework/core/UtilityMD5.hpp"
#include "framework/core/UtilityMath.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace Testing {
struct Player {
    std::string Id;
    std::string Name;
    std::int64_t Distance = 0;
    // The member names become the JSON keys, so renaming a member changes the stored format.
    // Reading requires each listed field to be present.
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Player, Id, Name, Distance)
};
}  // namespace Testing

namespace {

namespace Utility = QuorvelFramework::Runtime::Utility;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test copies it.
    std::ofstream(path) << text;
}

TEST(UtilityMD5, GivesLowercaseHexOfTheUtf8Bytes) {
    EXPECT_EQ(Utility::MD5::Encrypt("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The digest depends on the bytes, so this literal has to be compiled as UTF-8.
    EXPECT_EQ(Utility::MD5::Encrypt("广告还没准备好，请稍后"), "c5246fc01f5b16b9819ed7cf377b645e");
}

TEST(UtilityMath, Vector2ToAngleMeasuresFromUp) {
    // Angles grow counterclockwise from up: left is 90 and right is 270. {1, 1} lies 45 degrees
    // clockwise of up, hence 360 - 45 = 315, and its length plays no part.
    const std::pair<glm::vec2, float> cases[] = {
        {{0.0f, 1.0f}, 0.0f},   {{-1.0f, 0.0f}, 90.0f}, {{0.0f, -1.0f}, 180.0f},
        {{1.0f, 0.0f}, 270.0f}, {{1.0f, 1.0f}, 315.0f},
    };
    for (const auto& [vector, angle] : cases) {
        EXPECT_NEAR(Utility::Math::Vector2ToAngle(vector), angle, 1e-4f)
            << vector.x << "," << vector.y;
    }
}

TEST(UtilityMath, ClampsAndSorts) {
    EXPECT_EQ(Utility::Math::MinMaxControl(5, 0, 3), 3);
    EXPECT_EQ(Utility::Math::MinMaxControl(-5, 0, 3), 0);
    EXPECT_EQ(Utility::Math::MinMaxControl(0.5f, 0.0f, 1.0f), 0.5f);
    std::vector<std::int32_t> values{3, -1, 2, 2, 0};
    auto sorted = Utility::Math::BubbleSort(values);
    // The same data pointer shows that the sort works in place: the caller's own list is
    // reordered, not a copy.
    EXPECT_EQ(sorted.data(), values.data());
    EXPECT_EQ(values, (std::vector<std::int32_t>{-1, 0, 2, 2, 3}));
}

class CopyFolder : public ::testing::Test {
  protected:
    // dst/a.txt exists beforehand with other text, so a test can tell overwriting from keeping.
    // The file two folders down proves that the copy recurses and creates missing folders.
    void SetUp() override {
        WriteFile(m_Dir / "src/a.txt", "a");
        WriteFile(m_Dir / "src/a.meta", "meta");
        WriteFile(m_Dir / "src/sub/deep/b.txt", "b");
        WriteFile(m_Dir / "dst/a.txt", "old");
    }
    Testing::TempDir m_Dir;
};

TEST_F(CopyFolder, CopiesTheTreeLeavingOutExcludedExtensions) {
    // Exclusions are extensions with their dot. The last argument allows existing files to be
    // replaced.
    ASSERT_TRUE(Utility::File::CopyFileOrDirectory(m_Dir / "src", m_Dir / "dst",
                                                   std::vector<std::string>{".meta"}, true));
    EXPECT_EQ(ReadFile(m_Dir / "dst/a.txt"), "a");
    EXPECT_FALSE(fs::exists(m_Dir / "dst/a.meta"));
    EXPECT_EQ(ReadFile(m_Dir / "dst/sub/deep/b.txt"), "b");

    // Without an exclusion list the .meta file is copied too, and the missing target folder is
    // created.
    ASSERT_TRUE(
        Utility::File::CopyFileOrDirectory(m_Dir / "src", m_Dir / "all", std::nullopt, true));
    EXPECT_TRUE(fs::exists(m_Dir / "all/a.meta"));
}

TEST_F(CopyFolder, WithoutOverwriteKeepsExistingFiles) {
    // Keeping an existing file is not a failure: the call returns true and still copies the files
    // that are missing.
    ASSERT_TRUE(
        Utility::File::CopyFileOrDirectory(m_Dir / "src", m_Dir / "dst", std::nullopt, false));
    EXPECT_EQ(ReadFile(m_Dir / "dst/a.txt"), "old");
    EXPECT_EQ(ReadFile(m_Dir / "dst/sub/deep/b.txt"), "b");
}

TEST_F(CopyFolder, AMissingSourceIsAnErrorNamingIt) {
    Testing::LogCapture log;
    EXPECT_FALSE(
        Utility::File::CopyFileOrDirectory(m_Dir / "nowhere", m_Dir / "dst", std::nullopt, true));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("nowhere"), std::string::npos);
}

TEST(UtilityDateTime, ConvertsBothWaysAndTheZeroRecordIsTheSmallestDate) {
    using namespace std::chrono;
    // The fields run from year down to millisecond. February 29 is valid here because 2024 is a
    // leap year.
    Utility::DateTime record{2024, 2, 29, 23, 59, 58, 999};
    Utility::LocalDateTime time = record.ToDateTime();
    EXPECT_EQ(time, local_days(2024y / February / 29) + 23h + 59min + 58s + 999ms);
    EXPECT_EQ(Utility::DateTime::FromDateTime(time), record);
    // A record left at its defaults is a special case that maps to January 1 of year 1, although
    // year 0 with a real month and day is refused below.
    EXPECT_EQ(Utility::DateTime{}.ToDateTime(), local_days(year(1) / January / 1));
}

TEST(UtilityDateTime, RefusesFieldsOutOfRange) {
    // Mostly values one past the limit, and a February 29 outside a leap year. The message must
    // name the field and the value.
    const std::pair<Utility::DateTime, const char*> cases[] = {
        {{2023, 2, 29, 0, 0, 0, 0}, "Day 29"},
        {{2023, 13, 1, 0, 0, 0, 0}, "Month 13"},
        {{0, 1, 1, 0, 0, 0, 0}, "Year 0"},
        {{2023, 1, 1, 24, 0, 0, 0}, "Hour 24"},
        {{2023, 1, 1, 0, 0, 0, 1000}, "Millisecond 1000"},
    };
    for (const auto& [record, field] : cases) {
        try {
            (void)record.ToDateTime();
            // ADD_FAILURE does not leave the loop, so the remaining cases still run.
            ADD_FAILURE() << field << " accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(field), std::string::npos) << error.what();
        }
    }
}

TEST(UtilityColor, HsvRoundTripsAndKnownHues) {
    using Utility::Color;
    // Hue is a fraction of the full circle, so green's 120 degrees are 1/3. In the last case the
    // maximum is 0.4 and the minimum 0.2: value 0.4, saturation 0.2 / 0.4 = 0.5, hue (2 + 0.1 /
    // 0.2) / 6 = 0.4167. Gray has no hue and reads as 0.
    const std::pair<Color, Color::Hsv> cases[] = {
        {Color::Red(), {0.0f, 1.0f, 1.0f}},
        {Color::Green(), {1.0f / 3.0f, 1.0f, 1.0f}},
        {Color::Blue(), {2.0f / 3.0f, 1.0f, 1.0f}},
        {Color::Magenta(), {5.0f / 6.0f, 1.0f, 1.0f}},
        {Color::Gray(), {0.0f, 0.0f, 0.5f}},
        {{0.2f, 0.4f, 0.3f, 1.0f}, {0.41666666f, 0.5f, 0.4f}},
    };
    for (const auto& [color, hsv] : cases) {
        Color::Hsv found = Color::RGBToHSV(color);
        EXPECT_NEAR(found.h, hsv.h, 1e-5f);
        EXPECT_NEAR(found.s, hsv.s, 1e-5f);
        EXPECT_NEAR(found.v, hsv.v, 1e-5f);
        // Converts back from the computed values, not the table's, so this is a true round trip.
        Color back = Color::HSVToRGB(found.h, found.s, found.v);
        EXPECT_NEAR(back.r, color.r, 1e-5f);
        EXPECT_NEAR(back.g, color.g, 1e-5f);
        EXPECT_NEAR(back.b, color.b, 1e-5f);
    }
    // With false a value of 2 is limited to 1, giving plain white; with true it passes through, so
    // red stays at 2.
    EXPECT_EQ(Color::HSVToRGB(0.0f, 0.0f, 2.0f, false), Color::White());
    EXPECT_EQ(Color::HSVToRGB(0.0f, 0.0f, 2.0f, true).r, 2.0f);
}

TEST(UtilityColor, LerpClampsUnlessAskedNotTo) {
    using Utility::Color;
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.5f), (Color{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 2.0f), Color::White());
    // Past the end each channel goes on in a straight line: 0 + (1 - 0) * 2 = 2. Alpha is 1 at
    // both ends and stays 1.
    EXPECT_EQ(Color::LerpUnclamped(Color::Black(), Color::White(), 2.0f),
              (Color{2.0f, 2.0f, 2.0f, 1.0f}));
}

TEST(UtilityJson, RoundTripsFieldsByNameAndReportsBadText) {
    Testing::Player player{"3f2a", "玩家", 4321};
    std::string json = Utility::Json::ToJson(player);
    // Keys come out in alphabetical order, not in the order the members are declared.
    EXPECT_EQ(json, R"({"Distance":4321,"Id":"3f2a","Name":"玩家"})");
    auto back = Utility::Json::ToObject<Testing::Player>(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Name, "玩家");
    EXPECT_EQ(back->Distance, 4321);

    Testing::LogCapture log;
    EXPECT_FALSE(Utility::Json::ToObject<Testing::Player>("{\"Id\":"));
    // Well-formed JSON, but Id is a number where a string is needed. Like the cut-off text above,
    // it gives an empty result and one logged error instead of an exception.
    EXPECT_FALSE(Utility::Json::ToObject<Testing::Player>(R"({"Id":1,"Name":"a","Distance":2})"));
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_NE(log.Errors()[0].find("Testing.Player"), std::string::npos) << log.Errors()[0];
}

}  // namespace
