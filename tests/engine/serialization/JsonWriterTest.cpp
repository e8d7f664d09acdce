/*
 * Checks the hand-written JSON writer against nlohmann::json, whose compact dump serves as the
 * reference text. One test writes single strings, with broken UTF-8 among them; the other writes
 * one large object holding number limits, doubles, flags and nested containers. Both reuse a
 * string that already has content, so they also check that a new writer starts from an empty text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/serialization/JsonWriter.hpp"

namespace {

using Engine::JsonWriter;

// What the library writes for a value, the form every text here must match byte for byte.
std::string Dumped(const nlohmann::ordered_json& value) {
    // Indent -1 selects the compact form and false leaves non-ASCII characters unescaped. The
    // replace handler turns broken UTF-8 into U+FFFD, where the default handler would throw.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

TEST(JsonWriter, StringsAreWrittenAsTheLibraryDumpsThemBrokenUtf8Included) {
    // The second constructor argument matters for the text with a NUL inside: without the count of
    // 12 the string would end after "nul ".
    const std::string texts[] = {
        "",
        "Player_x",
        "quote \" and back\\slash /",
        std::string("\x01\x1f\b\f\n\r\t\x7f", 8),
        std::string("nul \0 inside", 12),
        "玩家 ünïcode 😀",
        "\xff",                  // never a lead byte
        "ab\xc3",                // cut short at the end
        "\xc3(x",                // a lead byte without its follower
        "\xe0\x80\x80",          // an overlong form
        "\xed\xa0\x80",          // a surrogate
        "\xf4\x90\x80\x80",      // beyond U+10FFFF
        "ok\xe4\xb8ok\xf0\x9f",  // two cut-short sequences
    };
    std::string text;
    for (const std::string& value : texts) {
        SCOPED_TRACE(value);
        // Each round makes a new writer on the same string, so text left from the round before
        // would fail the comparison.
        JsonWriter(text).String(value);
        EXPECT_EQ(text, Dumped(value));
    }
}

TEST(JsonWriter, NumbersFlagsAndNestingAreTheLibrarysCompactForm) {
    // ordered_json keeps insertion order, while plain json would sort the keys. The writer calls
    // below must therefore give the keys in this same order.
    nlohmann::ordered_json expected = nlohmann::ordered_json::object();
    expected["min"] = std::numeric_limits<std::int64_t>::min();
    expected["max"] = std::numeric_limits<std::int64_t>::max();
    expected["zero"] = 0;
    expected["minus"] = -17;
    // Infinity and NaN have no JSON form and the library dumps them as null. It also keeps 3.0 and
    // -0.0 recognisable as doubles, so the writer may not shorten them to 3 or 0.
    expected["doubles"] = {0.0,         -0.0,
                           1716.896,    3.0,
                           1e-5,        123456789012345678.0,
                           0.1,         -2.5e-300,
                           1e300,       std::numeric_limits<double>::infinity(),
                           std::nan("")};
    expected["yes"] = true;
    expected["no"] = false;
    expected["empty"] = nlohmann::ordered_json::array();
    expected["none"] = nlohmann::ordered_json::object();
    expected["list"] = {1, 2, 3};
    // In these braces a list of pairs that start with a string becomes an object, and other lists
    // become arrays. The result is [{"Id":2,"AdCount":1},{"Id":9,"deep":[[1,[true]]]}].
    expected["rows"] = nlohmann::ordered_json::array(
        {{{"Id", 2}, {"AdCount", 1}}, {{"Id", 9}, {"deep", {{1, {true}}}}}});

    // A longer text was in the string before: only the new one is left.
    std::string text(300, 'x');
    JsonWriter json(text);
    json.BeginObject();
    json.Key("min").Integer(std::numeric_limits<std::int64_t>::min());
    json.Key("max").Integer(std::numeric_limits<std::int64_t>::max());
    json.Key("zero").Integer(0);
    json.Key("minus").Integer(-17);
    json.Key("doubles").BeginArray();
    // Same values in the same order as the expected "doubles" above; change both lists together.
    for (const double value : {0.0, -0.0, 1716.896, 3.0, 1e-5, 123456789012345678.0, 0.1, -2.5e-300,
                               1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
        json.Number(value);
    }
    json.EndArray();
    json.Key("yes").Boolean(true);
    json.Key("no").Boolean(false);
    // An empty container must write no comma inside, yet the key after it still needs one in
    // front.
    json.Key("empty").BeginArray().EndArray();
    json.Key("none").BeginObject().EndObject();
    json.Key("list").BeginArray().Integer(1).Integer(2).Integer(3).EndArray();
    json.Key("rows").BeginArray();
    json.BeginObject().Key("Id").Integer(2).Key("AdCount").Integer(1).EndObject();
    // Leaves the object and the "deep" array open; the next line adds its one element and the line
    // after closes both.
    json.BeginObject().Key("Id").Integer(9).Key("deep").BeginArray();
    json.BeginArray().Integer(1).BeginArray().Boolean(true).EndArray().EndArray();
    json.EndArray().EndObject();
    json.EndArray();
    json.EndObject();
    EXPECT_EQ(text, Dumped(expected));
}

}  // namespace
