/*
 * Pins down the text that Text::Format produces for placeholders, alignment, standard and custom
 * numeric formats, default floating-point output and errors. Most tests are tables of format,
 * arguments and expected text, which ExpectCases runs row by row. Malformed formats have a table
 * of their own, matched against parts of the exception message. The last test formats on two
 * threads at once to show that their results don't mix.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/UtilityText.hpp"

namespace Weather {
enum class Kind { Sunny = 1, Rain = 4 };
// Has no EnumTraits specialization, unlike Kind, so its values are printed as numbers.
enum class Unnamed { First = 7 };
}  // namespace Weather

template <>
struct QuorvelFramework::Runtime::EnumTraits<Weather::Kind> {
    // Values and Names are matched by position, so they must keep the same order and length: Rain
    // is second in both.
    static constexpr std::array Values{Weather::Kind::Sunny, Weather::Kind::Rain};
    static constexpr std::array<std::string_view, 2> Names{"Sunny", "Rain"};
};

namespace {

using QuorvelFramework::Runtime::Utility::FormatArgument;
using QuorvelFramework::Runtime::Utility::Text;

// One table row. FormatArgument converts from many types, so a single args list can mix numbers,
// text, enums and objects.
struct Case {
    const char* format;
    std::vector<FormatArgument> args;
    const char* expected;
};

// Supplies its own text through ToString, which itself calls Text::Format, so using it as an
// argument also covers formatting inside formatting.
struct Described {
    std::string ToString() const { return Text::Format("[{0}]", 5); }
};

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(Text::Format(c.format, c.args), c.expected) << "format " << c.format;
    }
}

TEST(TextFormat, PlaceholdersAlignmentAndEscapes) {
    // A positive width pads on the left, a negative one on the right, and longer text is not cut.
    // Width counts characters, not bytes: "中文" takes six bytes in UTF-8 but still gets two spaces
    // at width 4. The numeric format is applied before the padding, so 2.25 with F1 becomes "2.3"
    // and then gets three spaces to reach width 6.
    ExpectCases({
        {"{0}m", {12}, "12m"},
        {"{0}.{1}.{2}", {1, 2, 30}, "1.2.30"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{0,5}|", {42}, "   42|"},
        {"{0,-5}|", {42}, "42   |"},
        {"{0, 3}|{1 , -3 }|", {7, 8}, "  7|8  |"},
        {"{0,2}", {"long"}, "long"},
        {"{0,4}", {"中文"}, "  中文"},
        {"{{{0}}} {{}}", {1}, "{1} {}"},
        {"no items", {}, "no items"},
        {"{0,6:F1}", {2.25}, "   2.3"},
    });
}

TEST(TextFormat, ValuesOtherThanNumbers) {
    // An enum value without a declared name, such as 9 for Kind, falls back to its number. Text
    // ignores a numeric format instead of rejecting it.
    ExpectCases({
        {"{0} {1}", {true, false}, "True False"},
        {"{0}{1}", {'x', std::string("yz")}, "xyz"},
        {"{0} {1}", {Weather::Kind::Rain, Weather::Unnamed::First}, "Rain 7"},
        {"{0}", {static_cast<Weather::Kind>(9)}, "9"},
        {"{0:N2}", {"text ignores formats"}, "text ignores formats"},
        {"{0}", {Described{}}, "[5]"},
    });
}

TEST(TextFormat, StandardNumericFormats) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    // The magnitude of Min is one more than int64 can hold, so a formatter that simply negated it
    // would overflow.
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    // Rounding works on the exact binary value and sends true ties away from zero, so 0.25 gives
    // 0.3 while 0.15, stored slightly lower, gives 0.1. P multiplies by 100 before rounding and
    // grouping. D pads the digits without counting the sign: -7 with D3 is "-007". The length of a
    // negative hex value follows the argument's type, so an int of -1 gives eight digits and an
    // int8 of -2 gives two.
    ExpectCases({
        {"{0:N0}", {1234567}, "1,234,567"},
        {"{0:N0}", {999}, "999"},
        {"{0:N0}", {Max}, "9,223,372,036,854,775,807"},
        {"{0:N0}", {Min}, "-9,223,372,036,854,775,808"},
        {"{0:N0}", {std::numeric_limits<std::uint64_t>::max()}, "18,446,744,073,709,551,615"},
        {"{0:N0}", {-1234.5}, "-1,235"},
        {"{0:N}", {1234.5}, "1,234.50"},
        {"{0:n3}", {0.0005}, "0.001"},
        {"{0:N0}", {999999.5f}, "1,000,000"},
        {"{0:F1}m", {1234.56}, "1234.6m"},
        {"{0:F1}", {123.45f}, "123.4"},  // the float is 123.4499969...
        {"{0:F1}", {0.25}, "0.3"},       // a true tie goes away from zero
        {"{0:F1}", {-0.25}, "-0.3"},
        {"{0:F1}", {-0.04}, "0.0"},                // no negative zero
        {"{0:F1}", {0.15}, "0.1"},                 // the double is 0.1499999999999999944...
        {"{0:F1}", {0.04999999999999999}, "0.0"},  // nines far past the digit read
        {"{0:P0}", {0.004999999999999999}, "0 %"},
        {"{0:F}", {2}, "2.00"},
        {"{0:F0}", {2.5}, "3"},
        {"{0:F2}", {1e20}, "100000000000000000000.00"},
        {"{0:P0}", {0.85}, "85 %"},
        {"{0:P0}", {1.0f}, "100 %"},
        {"{0:P1}", {-0.1234}, "-12.3 %"},
        {"{0:P}", {12345}, "1,234,500.00 %"},
        {"{0:D2}", {5}, "05"},
        {"{0:D3}", {-7}, "-007"},
        {"{0:D}", {1234}, "1234"},
        {"{0:X}", {255}, "FF"},
        {"{0:x4}", {255}, "00ff"},
        {"{0:X}", {-1}, "FFFFFFFF"},
        {"{0:X2}", {static_cast<std::int8_t>(-2)}, "FE"},
        {"{0:X}", {Min}, "8000000000000000"},
        {"{0:G}", {0.5}, "0.5"},
    });
}

TEST(TextFormat, CustomDigitPatterns) {
    // A 0 in the pattern prints a digit even when it isn't significant, while # drops it: 0.5 with
    // "#.##" is ".5". Digits before the point are not cut, so 123 with "00" stays "123". A percent
    // sign multiplies by 100. "x 0" is read as a pattern with a literal x, not as the hex format,
    // because more follows the letter.
    ExpectCases({
        {"{0:0.0}", {3.14159}, "3.1"},
        {"{0:0.0}", {2.25}, "2.3"},
        {"{0:0.0}", {-0.04}, "0.0"},
        {"{0:00}", {7}, "07"},
        {"{0:00}", {123}, "123"},
        {"{0:#,##0.00}", {1234.5}, "1,234.50"},
        {"{0:#,##0}", {-1234567}, "-1,234,567"},
        {"{0:0.##}", {2.5}, "2.5"},
        {"{0:0.##}", {2.0}, "2"},
        {"{0:#.##}", {0.5}, ".5"},
        {"{0:0%}", {0.25}, "25%"},
        {"{0:0.0 'm'}", {2.25}, "2.3 m"},
        {"{0:x 0}", {4}, "x 4"},
        {"{0:\\#0}", {4}, "#4"},
    });
}

TEST(TextFormat, DefaultFormOfFloatingPointNumbers) {
    // Prints the shortest digits that read back as the same value of the argument's own type, so a
    // third has 16 digits as a double and 8 as a float. Exponent form starts at 1E+15 for doubles,
    // at 1E+07 for floats, and for small values below 0.0001.
    ExpectCases({
        {"{0}", {0.1f}, "0.1"},
        {"{0}", {29.97f}, "29.97"},
        {"{0}", {1.0 / 3.0}, "0.3333333333333333"},
        {"{0}", {1.0f / 3.0f}, "0.33333334"},
        {"{0}", {-60.0}, "-60"},
        {"{0}", {1e14}, "100000000000000"},
        {"{0}", {1e15}, "1E+15"},
        {"{0}", {1.5e300}, "1.5E+300"},
        {"{0}", {0.0001}, "0.0001"},
        {"{0}", {0.00001}, "1E-05"},
        {"{0}", {1234567.0f}, "1234567"},
        {"{0}", {1e7f}, "1E+07"},
        {"{0}", {-0.0}, "0"},
        {"{0} {1} {2}", {std::nan(""), INFINITY, -INFINITY}, "NaN Infinity -Infinity"},
    });
}

TEST(TextFormat, MalformedFormatsAndMissingArgumentsAreClearErrors) {
    const char* missing = nullptr;
    try {
        Text::Format(missing, 1);
        FAIL() << "a missing format was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Format is invalid.");
    }

    // Each text is only a part of the expected message, so the wording around it may change. The
    // expected field of these rows is unused.
    const std::pair<Case, const char*> errors[] = {
        {{"{1}", {1}, ""}, "argument {1} is past the 1 argument(s) given"},
        {{"{0}", {}, ""}, "past the 0 argument(s)"},
        {{"{0", {1}, ""}, "closing"},
        {{"{0:N0", {1}, ""}, "closing"},
        {{"a}b", {}, ""}, "lone \"}\" at position 1"},
        {{"{a}", {1}, ""}, "argument index"},
        {{"{ 0}", {1}, ""}, "argument index"},
        {{"{0,}", {1}, ""}, "alignment"},
        {{"{0,1000000}", {1}, ""}, "one million"},
        {{"{0:{}", {1}, ""}, "inside a format item"},
        {{"{0:D2}", {1.5}, ""}, "for integers"},
        {{"{0:E2}", {1.5}, ""}, "not a supported standard format"},
        {{"{0:Q}", {1}, ""}, "not a supported standard format"},
        {{"{0:N100}", {1}, ""}, "more than 99 digits"},
        {{"{0:0;(0)}", {1}, ""}, "sections"},
        {{"{0:0.0E+0}", {1.0}, ""}, "exponent"},
        {{"{0:0 x 0}", {1}, ""}, "between its digits"},
        {{"{0:'0}", {1}, ""}, "unterminated quote"},
    };
    for (const auto& [c, message] : errors) {
        try {
            Text::Format(c.format, c.args);
            // Records the failure without leaving the test, so the remaining formats are still
            // tried.
            ADD_FAILURE() << "accepted " << c.format;
        } catch (const std::invalid_argument& error) {
            std::string what = error.what();
            EXPECT_NE(what.find(message), std::string::npos) << c.format << ": " << what;
            EXPECT_NE(what.find(c.format), std::string::npos) << "the message names the format";
        }
    }
}

TEST(TextFormat, EachThreadKeepsItsOwnBuilder) {
    // Only stores its result; the checks run on the main thread after both joins, which also make
    // it safe to read the flags.
    auto work = [](int id, bool& ok) {
        ok = true;
        for (int i = 0; i < 2000 && ok; ++i) {
            std::string expected = std::to_string(id) + ":" + std::to_string(i);
            ok = Text::Format("{0}:{1}", id, i) == expected;
        }
    };
    bool first = false;
    bool second = false;
    std::thread a(work, 1, std::ref(first));
    // std::thread copies its arguments, so the flag has to be wrapped in std::ref for the worker
    // to write to the caller's variable.
    std::thread b(work, 2, std::ref(second));
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

}  // namespace
