#include "framework/core/UtilityText.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Testing::Pool {
struct Bullet {};
}  // namespace Testing::Pool

namespace {

using QuorvelFramework::Runtime::Utility::Text;

TEST(Text, ReadLineTreatsCrLfAsOneBreak) {
    std::string text = "a\r\nb";
    std::size_t position = 0;
    EXPECT_EQ(Text::ReadLine(text, position), "a");
    // Position is now past the "a" and both characters of the break, so the next read doesn't see
    // an empty line.
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(Text::ReadLine(text, position), "b");
    EXPECT_EQ(Text::ReadLine(text, position), std::nullopt);
}

TEST(Text, SplitToLinesKeepsEmptyLinesButNoTrailingOne) {
    // Only "\r\n" counts as one break. In "\n\r" the first character ends "one" and the second
    // ends an empty line.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"x\n", {"x"}},
        {"a\rb\n\nc", {"a", "b", "", "c"}},
        {"\r\n\r\n", {"", ""}},
        {"one\n\rtwo", {"one", "", "two"}},
    };
    for (const auto& [text, lines] : cases) {
        EXPECT_EQ(Text::SplitToLines(text), lines) << text;
    }
}

TEST(Text, FieldNameForDisplay) {
    // In a run of capitals, the last one starts a new word if a small letter follows. Digits stay
    // inside the run, as in "N2O Level".
    const std::pair<std::string, std::string> cases[] = {
        {"m_GameSpeed", "Game Speed"},
        {"", ""},
        {"m_", ""},
        {"maxSpeed", "max Speed"},
        {"HTTPServer", "HTTP Server"},
        {"m_URLPath", "URL Path"},
        {"m_X", "X"},
        {"N2OLevel", "N2O Level"},
    };
    for (const auto& [field, display] : cases) {
        EXPECT_EQ(Text::FieldNameForDisplay(field), display) << field;
    }
}

TEST(Text, GetFullNameJoinsScopesWithDots) {
    EXPECT_EQ(Text::GetFullName<Testing::Pool::Bullet>(), "Testing.Pool.Bullet");
    EXPECT_EQ(Text::GetFullName<Testing::Pool::Bullet>(""), "Testing.Pool.Bullet");
    EXPECT_EQ(Text::GetFullName<Testing::Pool::Bullet>("Hit"), "Testing.Pool.Bullet.Hit");
}

TEST(Text, FormatNumberGroupsThousandsOrGivesNone) {
    EXPECT_EQ(Text::FormatNumber(std::nullopt), std::nullopt);
    EXPECT_EQ(Text::FormatNumber(std::int64_t{1234567}), "1,234,567");
    EXPECT_EQ(Text::FormatNumber(std::int64_t{-1000}), "-1,000");
    EXPECT_EQ(Text::FormatNumber("{0} coins", std::int64_t{1500}), "1,500 coins");
    EXPECT_EQ(Text::FormatNumber("{0} coins", std::nullopt), std::nullopt);
}

}  // namespace
