#include "framework/core/Log.hpp"

#include <gtest/gtest.h>

#include "engine/core/Log.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::LogType;

struct Described {
    std::string ToString() const { return "described"; }
};

// Switches the engine's log off for one test and back on whatever happens.
class LogSwitchedOff {
  public:
    LogSwitchedOff() { Engine::Log::SetEnabled(false); }
    ~LogSwitchedOff() { Engine::Log::SetEnabled(true); }
    LogSwitchedOff(const LogSwitchedOff&) = delete;
    LogSwitchedOff& operator=(const LogSwitchedOff&) = delete;
};

TEST(LogFacade, EachLevelWritesItsChannelAndText) {
    Testing::LogCapture capture;
    QuorvelFramework::Log::Debug("x");
    QuorvelFramework::Log::Debug("{0} of {1}", 3, "4");
    QuorvelFramework::Log::Debug(Described{});
    QuorvelFramework::Log::Info("{0}m", 12);
    QuorvelFramework::Log::Warning("careful");
    QuorvelFramework::Log::Warning("{0:N0} left", 12345);
    QuorvelFramework::Log::Error("broken");
    QuorvelFramework::Log::Error(Described{});
    QuorvelFramework::Log::Error("'{0}' missing", std::string("Config/BuildConfiguration"));

    auto entries = capture.Entries();
    const std::pair<LogType, std::string> expected[] = {
        {LogType::Log, "<color=#463728>x</color>"},
        {LogType::Log, "<color=#463728>3 of 4</color>"},
        {LogType::Log, "<color=#463728>described</color>"},
        {LogType::Log, "12m"},
        {LogType::Warning, "careful"},
        {LogType::Warning, "12,345 left"},
        {LogType::Error, "broken"},
        {LogType::Error, "described"},
        {LogType::Error, "'Config/BuildConfiguration' missing"},
    };
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].type, expected[i].first) << i;
        EXPECT_EQ(entries[i].message, expected[i].second) << i;
    }
}

TEST(LogFacade, AMessageWithoutArgumentsIsNotAFormat) {
    // Logged texts such as JSON bodies carry braces of their own.
    Testing::LogCapture capture;
    QuorvelFramework::Log::Info(R"({"Id":"a"})");
    QuorvelFramework::Log::Debug("{0}");
    ASSERT_EQ(capture.Entries().size(), 2u);
    EXPECT_EQ(capture.Entries()[0].message, R"({"Id":"a"})");
    EXPECT_EQ(capture.Entries()[1].message, "<color=#463728>{0}</color>");
}

TEST(LogFacade, AFormatErrorReachesTheCallerAndLogsNothing) {
    Testing::LogCapture capture;
    EXPECT_THROW(QuorvelFramework::Log::Info("{1}", 1), std::invalid_argument);
    EXPECT_TRUE(capture.Entries().empty());
}

TEST(LogFacade, NoLevelGetsThroughWhileTheEngineLogIsOff) {
    Testing::LogCapture capture;
    {
        LogSwitchedOff off;
        QuorvelFramework::Log::Debug("d");
        QuorvelFramework::Log::Info("{0}", 1);
        QuorvelFramework::Log::Warning("w");
        QuorvelFramework::Log::Error("e");
    }
    EXPECT_TRUE(capture.Entries().empty());
    QuorvelFramework::Log::Error("e");
    EXPECT_EQ(capture.Errors().size(), 1u);
}

}  // namespace
