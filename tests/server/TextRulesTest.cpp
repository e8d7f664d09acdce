#include <gtest/gtest.h>

#include <string>

#include "server/core/TextRules.hpp"

namespace {

using namespace SkardenServer;

TEST(TextRules, Utf8ValidityFollowsTheStandard) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"\xC3\xA9", true},                  // é
        {"\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文
        {"\xF0\x9F\x9A\x97", true},          // U+1F697
        {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF, the last code point
        {"\x80", false},                     // lone continuation byte
        {"\xC0\xAF", false},                 // overlong "/"
        {"\xC1\xBF", false},                 // overlong
        {"\xE0\x80\xAF", false},             // overlong "/" in three bytes
        {"\xF0\x80\x80\xAF", false},         // overlong "/" in four bytes
        {"\xED\xA0\x80", false},             // UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},         // above U+10FFFF
        {"\xF5\x80\x80\x80", false},         // lead byte never used
        {"\xE4\xB8", false},                 // cut short
        {"ok\xE4\xB8z", false},              // continuation missing mid-text
        {"\xFF\xFE", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
    }
}

TEST(TextRules, NameMeasureAndLimitsMatchTheLeaderboard) {
    const std::string chinese = "\xE4\xB8\xAD";  // 中
    const struct {
        std::string name;
        int measure;
        bool chosenNameValid;
    } cases[] = {
        {"abcdefghijkl", 12, true},
        {"abcdefghijklm", 13, false},
        {chinese + chinese + chinese + chinese + chinese + chinese, 12, true},
        {chinese + chinese + chinese + chinese + chinese + chinese + chinese, 14, false},
        {"??????", 12, true},  // a typed question mark counts as the leaderboard counts it
        {"a?", 3, true},
        {"\xF0\x9F\x9A\x97", 2, true},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameMeasure(c.name), c.measure);
        EXPECT_EQ(CheckName(c.name, MaxChosenNameMeasure).empty(), c.chosenNameValid);
    }
    // The name a new player is given ("Player_" + a GUID) must pass an upload.
    EXPECT_TRUE(
        CheckName("Player_0f8fad5b-d9cb-469f-a165-70867728950e", MaxUploadedNameMeasure).empty());
    EXPECT_FALSE(CheckName("tab\tname", MaxUploadedNameMeasure).empty());
    EXPECT_FALSE(CheckName("del\x7F", MaxUploadedNameMeasure).empty());
}

TEST(TextRules, NamesRefuseInvisibleFormatCharacters) {
    const struct {
        std::string text;
        bool hasFormat;
    } cases[] = {
        {"Player_1", false},
        {"\xE8\xBD\xA6\xE6\x89\x8B", false},  // 车手
        {"\xF0\x9F\x9A\x97", false},          // U+1F697
        {"caf\xC3\xA9", false},               // é
        {"a"
         "\xE2\x80\xAE"
         "gnp.exe",
         true},  // U+202E right-to-left override
        {"a"
         "\xE2\x80\xAA"
         "b",
         true},  // U+202A left-to-right embedding
        {"a"
         "\xE2\x81\xA6"
         "b",
         true},  // U+2066 left-to-right isolate
        {"a"
         "\xE2\x80\x8F"
         "b",
         true},  // U+200F right-to-left mark
        {"a"
         "\xE2\x80\x8B"
         "b",
         true},  // U+200B zero-width space
        {"a"
         "\xE2\x80\x8D"
         "b",
         true},  // U+200D zero-width joiner
        {"\xEF\xBB\xBF"
         "name",
         true},  // U+FEFF byte order mark
        {"a"
         "\xC2\xAD"
         "b",
         true},  // U+00AD soft hyphen
        {"a"
         "\xC2\x85"
         "b",
         true},  // U+0085, a C1 control
        {"a"
         "\xE2\x80\xA8"
         "b",
         true},  // U+2028 line separator
        {"a"
         "\xD8\x9C"
         "b",
         true},  // U+061C Arabic letter mark
        {"a"
         "\xF3\xA0\x80\x81"
         "b",
         true},  // U+E0001 language tag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(HasFormatCharacter(c.text), c.hasFormat);
        EXPECT_EQ(CheckName(c.text, MaxUploadedNameMeasure).empty(), !c.hasFormat);
        EXPECT_EQ(CheckFileName(c.text).empty(), !c.hasFormat);
        EXPECT_EQ(Quoted(c.text).front() == '"', !c.hasFormat);
    }
}

TEST(TextRules, FileNamesStayInsideTheirFolder) {
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"Log.txt", true},
        {"SerializableSaveData", true},
        {"日志 2.txt", true},
        {"..", false},
        {".", false},
        {"", false},
        {".hidden", false},
        {"../Log.txt", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"a\\b", false},
        {"line\nbreak", false},
        {"bad\xC3", false},
        {std::string(MaxFileNameBytes, 'n'), true},
        {std::string(MaxFileNameBytes + 1, 'n'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckFileName(c.name).empty(), c.valid) << testing::PrintToString(c.name);
    }
}

TEST(TextRules, QuotedEchoesOnlyPrintableShortText) {
    EXPECT_EQ(Quoted("rankType"), "\"rankType\"");
    EXPECT_EQ(Quoted("a\nb"), "(3 bytes not shown)");
    EXPECT_EQ(Quoted("\xFF"), "(1 bytes not shown)");
    EXPECT_EQ(Quoted(std::string(41, 'x')), "(41 bytes not shown)");
}

}  // namespace
