/*
 * Checks the conversions between floating-point numbers and text, and the bit cast used to build
 * test values. Formatting is tested against fixed expected strings and then, over many generated
 * bit patterns, against std::to_chars. Parsing is tested for what it accepts, what it refuses and
 * what it leaves in the output variable.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/BitCast.hpp"
#include "engine/core/FloatText.hpp"

// Built twice: with the standard library's conversions and, as the browser build has them,
// with the C library's (see printf/).
namespace {

namespace Text = Engine::FloatText;

TEST(FloatText, FixedIsTheExactValueRounded) {
    struct Case {
        double value;
        int digits;
        std::string text;
    };
    // Rounding works on the exact binary value. 0.125 is exactly halfway and goes to the even
    // "0.12", while 0.1 shows its binary error at 20 digits. The smallest double, about 4.94e-324,
    // rounds to a 5 in the 324th place.
    const std::vector<Case> cases = {
        {0.0, 0, "0"},
        {2.5, 0, "2"},  // ties to even, as the exact binary value is exactly half
        {0.125, 2, "0.12"},
        {0.1, 20, "0.10000000000000000555"},
        {-1234.5678, 3, "-1234.568"},
        {1e22, 1, "10000000000000000000000.0"},
        {5e-324, 324, "0." + std::string(323, '0') + "5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::Fixed(c.value, c.digits), c.text) << c.value;
    }
    // The largest double is about 1.8e308, which takes 309 digits before the point; with no
    // decimals there is no point either.
    EXPECT_EQ(Text::Fixed(std::numeric_limits<double>::max(), 0).size(), 309u);
}

TEST(FloatText, FixedIntoABufferWritesTheSameTextOrNothing) {
    // "-1234.6" takes 7 characters and fits. "-1234.568" would take 9, and the result is then
    // empty rather than cut short.
    char buffer[8];
    EXPECT_EQ(Text::Fixed(-1234.5678, 1, buffer), "-1234.6");
    EXPECT_EQ(Text::Fixed(std::numeric_limits<double>::infinity(), 1, buffer), "inf");
    EXPECT_EQ(Text::Fixed(-1234.5678, 3, buffer), "");
    EXPECT_EQ(Text::Fixed(1e22, 0, buffer), "");
}

TEST(FloatText, ShortestReadsBackAsTheSameValue) {
    EXPECT_EQ(Text::Shortest(0.1), "1e-01");
    EXPECT_EQ(Text::Shortest(0.1f), "1e-01");
    // The same number needs more digits as a double: its neighbours lie much closer, so "1e-01"
    // would read back as a different double.
    EXPECT_EQ(Text::Shortest(static_cast<double>(0.1f)), "1.0000000149011612e-01");
    EXPECT_EQ(Text::Shortest(-12.5), "-1.25e+01");
    EXPECT_EQ(Text::Shortest(5e-324), "5e-324");
    EXPECT_EQ(Text::Shortest(std::numeric_limits<double>::max()), "1.7976931348623157e+308");
    EXPECT_EQ(Text::Shortest(std::numeric_limits<float>::denorm_min()), "1e-45");
    EXPECT_EQ(Text::Shortest(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(Text::Shortest(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(Text::Shortest(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(FloatText, DecimalTakesTheShorterFormPlainOnATie) {
    EXPECT_EQ(Text::Decimal(59.5f), "59.5");
    EXPECT_EQ(Text::Decimal(0.0f), "0");
    // A tie: "-0.001" and "-1e-03" both take 6 characters, so the plain form wins. For 1e22 the
    // plain form needs 23 characters against 5.
    EXPECT_EQ(Text::Decimal(-0.001), "-0.001");
    EXPECT_EQ(Text::Decimal(1e-7f), "1e-07");
    EXPECT_EQ(Text::Decimal(1200.0), "1200");
    EXPECT_EQ(Text::Decimal(1e22), "1e+22");
    EXPECT_EQ(Text::Decimal(-std::numeric_limits<double>::infinity()), "-inf");
}

// Bit patterns spread over the whole range, compared with the standard library's answer.
TEST(FloatText, ShortestAgreesWithTheStandardLibraryAcrossTheRange) {
    // The state of this xorshift generator must not start at zero, since shifts and xors would
    // keep it there for good.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const auto wide = Engine::BitCast<double>(state);
        const auto narrow = Engine::BitCast<float>(static_cast<std::uint32_t>(state >> 32));
        char buffer[64];
        // Random patterns also include infinities and NaNs, which are skipped here.
        if (std::isfinite(wide)) {
            auto end =
                std::to_chars(buffer, buffer + sizeof buffer, wide, std::chars_format::scientific)
                    .ptr;
            // std::to_chars writes no terminating zero, so the string is built from the start and
            // the returned end.
            ASSERT_EQ(Text::Shortest(wide), std::string(buffer, end)) << state;
            // Without a format, std::to_chars picks the shorter of the plain and scientific forms,
            // which is the rule Decimal follows.
            end = std::to_chars(buffer, buffer + sizeof buffer, wide).ptr;
            ASSERT_EQ(Text::Decimal(wide), std::string(buffer, end)) << state;
        }
        if (std::isfinite(narrow)) {
            auto end =
                std::to_chars(buffer, buffer + sizeof buffer, narrow, std::chars_format::scientific)
                    .ptr;
            ASSERT_EQ(Text::Shortest(narrow), std::string(buffer, end)) << state;
            end = std::to_chars(buffer, buffer + sizeof buffer, narrow).ptr;
            ASSERT_EQ(Text::Decimal(narrow), std::string(buffer, end)) << state;
        }
    }
}

TEST(FloatText, ParseTakesWholeNumbersOnly) {
    struct Case {
        const char* text;
        bool parses;
        double value;
    };
    const std::vector<Case> cases = {
        {"12", true, 12.0},
        {"-0.5", true, -0.5},
        {"1e3", true, 1000.0},
        {".25", true, 0.25},
        {"inf", true, std::numeric_limits<double>::infinity()},
        {"", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"+1", false, 0},
        {"0x10", false, 0},
        {"1.5s", false, 0},
        {"1e999", false, 0},
    };
    for (const Case& c : cases) {
        // None of the cases parses to 7, so finding it afterwards shows that a refused text left
        // the output untouched. That includes "1e999", which is too large and must not become
        // infinity.
        double wide = 7.0;
        float narrow = 7.0f;
        EXPECT_EQ(Text::Parse(c.text, wide), c.parses) << c.text;
        EXPECT_EQ(wide, c.parses ? c.value : 7.0) << c.text;
        EXPECT_EQ(Text::Parse(c.text, narrow), c.parses) << c.text;
        EXPECT_EQ(narrow, c.parses ? static_cast<float>(c.value) : 7.0f) << c.text;
    }
    float narrow = 0.0f;
    EXPECT_TRUE(Text::Parse("0.1", narrow));
    EXPECT_EQ(narrow, 0.1f);  // read as a float, not rounded twice through a double
}

TEST(BitCast, KeepsEveryBit) {
    EXPECT_EQ(Engine::BitCast<std::uint32_t>(1.0f), 0x3F800000u);
    // The sign bit is set and the exponent bits are 0x400, or 1024; less the bias of 1023 that
    // gives -(2 to the power 1) = -2.
    EXPECT_EQ(Engine::BitCast<double>(std::uint64_t{0xC000000000000000u}), -2.0);
    // This pattern is negative zero, which compares equal to 0.0f, so only the sign bit can show
    // that it was kept.
    EXPECT_TRUE(std::signbit(Engine::BitCast<float>(0x80000000u)));
}

}  // namespace
