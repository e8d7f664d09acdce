/*
 * Checks the Extension helpers against fixed inputs with known answers: percentage picks, range
 * checks, list picks, calendar comparison, counting maps, type filtering and enum labels. The
 * label test depends on the EnumTraits specialisation for Road, which stands ahead of the tests so
 * that it is declared before a lookup uses it. Random list picks draw on a shared generator, so
 * that test seeds it first.
 */
#include "framework/core/Extension.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "framework/core/UtilityRandom.hpp"

namespace Testing {
enum class Road { Plain, Bridge, Tunnel };
}  // namespace Testing

template <>
struct QuorvelFramework::Runtime::EnumTraits<Testing::Road> {
    // Values and Labels pair up by position, so a new Road needs an entry at the same index in
    // both arrays.
    static constexpr std::array Values{Testing::Road::Plain, Testing::Road::Bridge,
                                       Testing::Road::Tunnel};
    static constexpr std::array<std::string_view, 3> Labels{"平路", "", "隧道"};
};

namespace {

using QuorvelFramework::Runtime::Extension;

TEST(Extension, PercentagePicksOnRanges) {
    // 55 percent of the way from 0 to 10 is 5.5; an integer range gives 5, so the fraction is
    // dropped rather than rounded up.
    EXPECT_EQ(Extension::Random(glm::ivec2(0, 10), 55.0f), 5);
    // 100 percent gives the upper end itself, not the value below it.
    EXPECT_EQ(Extension::Random(glm::ivec2(2, 4), 100.0f), 4);
    EXPECT_EQ(Extension::Random(glm::vec2(0.0f, 10.0f), 25.0f), 2.5f);
    EXPECT_EQ(Extension::Random(glm::vec2(-4.0f, 4.0f), 0.0f), -4.0f);
}

TEST(Extension, IsInRangeIncludesBothEnds) {
    EXPECT_TRUE(Extension::IsInRange(glm::ivec2(2, 4), 2));
    EXPECT_TRUE(Extension::IsInRange(glm::ivec2(2, 4), 4));
    EXPECT_FALSE(Extension::IsInRange(glm::ivec2(2, 4), 5));
    EXPECT_TRUE(Extension::IsInRange(glm::vec2(0.5f, 1.0f), 1.0f));
    EXPECT_FALSE(Extension::IsInRange(glm::vec2(0.5f, 1.0f), 0.4f));
}

TEST(Extension, GetRandomPicksFromTheListAndRefusesAnEmptyOne) {
    // A fixed seed makes the 200 draws repeatable, so seeing all three entries does not depend on
    // luck.
    QuorvelFramework::Runtime::Utility::Random::SetSeed(9);
    const std::vector<std::string> list{"a", "b", "c"};
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        seen.insert(Extension::GetRandom(list));
    }
    EXPECT_EQ(seen.size(), 3u);
    // An index past the end wraps: 7 % 3 is 1, which is "b". A negative index is refused instead,
    // as the last check shows.
    EXPECT_EQ(Extension::GetRandom(list, 7), "b");
    EXPECT_THROW(Extension::GetRandom(std::vector<int>{}), std::out_of_range);
    EXPECT_THROW(Extension::GetRandom(std::vector<int>{}, 3), std::out_of_range);
    EXPECT_THROW(Extension::GetRandom(list, -1), std::out_of_range);
}

TEST(Extension, IsYesterdayMeansAnyEarlierCalendarDay) {
    using namespace std::chrono;
    auto at = [](year_month_day day, hours hour) {
        return QuorvelFramework::Runtime::Utility::LocalDateTime(local_days(day) + hour);
    };
    const auto today = 2024y / March / 10;
    struct Case {
        year_month_day other;
        hours hour;
        bool yesterday;
    };
    // What counts is the date, not the elapsed time or the single fields. March 9 at 23h is only
    // 13 hours before noon today yet counts, while March 10 at 0h does not. December 31 of 2023
    // has a larger month and day than today but is earlier.
    const Case cases[] = {
        {2024y / March / 9, 23h, true},    {2024y / January / 1, 0h, true},
        {2023y / December / 31, 0h, true}, {2023y / December / 31, 23h, true},
        {2024y / March / 10, 0h, false},   {2024y / March / 11, 0h, false},
        {2025y / January / 1, 0h, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Extension::IsYesterday(at(today, 12h), at(c.other, c.hour)), c.yesterday)
            << static_cast<int>(c.other.year()) << "-" << static_cast<unsigned>(c.other.month())
            << "-" << static_cast<unsigned>(c.other.day());
    }
}

TEST(Extension, AppendCountsAndGetFindsOrGivesNone) {
    std::map<std::string, std::int32_t> counts;
    Extension::Append(counts, "coin", 5);
    Extension::Append(counts, "coin", 7);
    EXPECT_EQ(Extension::Get(counts, "coin"), 12);
    EXPECT_EQ(Extension::Get(counts, "gem"), std::nullopt);

    std::unordered_map<int, std::int64_t> wide;
    // 2^40 does not fit in 32 bits, so a count narrowed on the way would come back wrong.
    Extension::Append(wide, 1, std::int64_t{1} << 40);
    EXPECT_EQ(Extension::Get(wide, 1), std::int64_t{1} << 40);
}

struct Shape {
    // The virtual destructor makes Shape polymorphic, so an element's real type can be told at run
    // time through a Shape pointer.
    virtual ~Shape() = default;
};
struct Box : Shape {};
struct Ball : Shape {};

TEST(Extension, TakeWhileTypeKeepsMatchingElementsInOrder) {
    Box first;
    Ball ball;
    Box second;
    std::vector<Shape*> shapes{&first, &ball, nullptr, &second};
    // Despite the name, the walk does not stop at the first mismatch: the Ball and the null
    // pointer are skipped and the Box after them is still kept.
    EXPECT_EQ(Extension::TakeWhileType<Box>(shapes), (std::vector<Box*>{&first, &second}));
}

TEST(Extension, GetEnumLabelGivesTheDeclaredLabelOrNone) {
    EXPECT_EQ(Extension::GetEnumLabel(Testing::Road::Plain), "平路");
    EXPECT_EQ(Extension::GetEnumLabel(Testing::Road::Bridge), std::nullopt);
    // Road has a fixed underlying type, so casting 42 is well defined even though no enumerator
    // has that value.
    EXPECT_EQ(Extension::GetEnumLabel(static_cast<Testing::Road>(42)), std::nullopt);
}

}  // namespace
