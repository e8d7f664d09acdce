/*
 * Captures what reaches the engine's log when the framework's Log facade is called, and compares
 * type, text and order. It covers plain and formatted messages, objects with a ToString method,
 * bad formats, logging from inside a listener, and the engine's global on/off switch. Listeners
 * and the switch are state shared by the whole process, so a test that changes them has to put
 * them back before it ends.
 */
#include "framework/core/Log.hpp"

#include <gtest/gtest.h>

#include "engine/core/Log.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::LogType;

// Stands for an object passed straight to the log: the facade writes the result of ToString().
struct Described {
    std::string ToString() const { return "described"; }
};

// Switches the engine's log off for one test and back on whatever happens.
class LogSwitchedOff {
  public:
    LogSwitchedOff() { Engine::Log::SetEnabled(false); }
    ~LogSwitchedOff() { Engine::Log::SetEnabled(true); }
    // A copy would switch the log back on when it died, while the original was still meant to keep
    // it off.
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
    // N0 groups the digits in thousands with no decimals, so 12345 is written as 12,345.
    QuorvelFramework::Log::Warning("{0:N0} left", 12345);
    QuorvelFramework::Log::Error("broken");
    QuorvelFramework::Log::Error(Described{});
    QuorvelFramework::Log::Error("'{0}' missing", std::string("Config/BuildConfiguration"));

    auto entries = capture.Entries();
    // Debug and Info share LogType::Log; only the colour tag around the text tells them apart.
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
    // The sizes must agree before the loop, since it indexes expected by the number of captured
    // entries and would read past its end if there were more.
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
    // Index 1 asks for a second argument and only one is given. The exception comes before
    // anything is written, so no partial line is left.
    EXPECT_THROW(QuorvelFramework::Log::Info("{1}", 1), std::invalid_argument);
    EXPECT_TRUE(capture.Entries().empty());
}

// A line is made in a buffer the thread keeps; a listener that logs while a line is being
// written must neither change that line for the listeners after it nor lose its own.
TEST(LogFacade, AListenerLoggingInsideALineLeavesThatLineWhole) {
    // This listener is added before the capture, so it hears the outer line first. Its nested line
    // then reaches the capture before the outer one does.
    const int id =
        Engine::Log::AddListener([](std::string_view message, std::string_view, Engine::LogType) {
            // The nested line does not contain "outer", so hearing it does not make this listener
            // log again without end.
            if (message.find("outer") != std::string_view::npos) {
                // The inner text is exactly as long as the outer one, so a buffer overwritten in
                // place would show up as the wrong text in entries[1].
                QuorvelFramework::Log::Debug("inner {0} {1}", 2, std::string(40, 'i'));
            }
        });
    Testing::LogCapture capture;
    QuorvelFramework::Log::Debug("outer {0} {1}", 1, std::string(40, 'o'));
    QuorvelFramework::Log::Warning("after {0}", 3);
    // The listener list outlives the test, so without this later tests would still call the
    // lambda.
    Engine::Log::RemoveListener(id);
    const std::string outer = "<color=#463728>outer 1 " + std::string(40, 'o') + "</color>";
    const std::string inner = "<color=#463728>inner 2 " + std::string(40, 'i') + "</color>";
    const auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 3u);
    // The inner line is written while the first listener hears the outer one.
    EXPECT_EQ(entries[0].message, inner);
    EXPECT_EQ(entries[1].message, outer);
    EXPECT_EQ(entries[2].message, "after 3");
}

TEST(LogFacade, NoLevelGetsThroughWhileTheEngineLogIsOff) {
    Testing::LogCapture capture;
    {
        // The inner block ends this object's life, and so turns the log back on, before the last
        // Error call.
        LogSwitchedOff off;
        QuorvelFramework::Log::Debug("d");
        QuorvelFramework::Log::Info("{0}", 1);
        QuorvelFramework::Log::Warning("w");
        QuorvelFramework::Log::Error("e");
    }
    EXPECT_TRUE(capture.Entries().empty());
    QuorvelFramework::Log::Error("e");
    // Just the later error is counted: the one sent while the log was off is lost, not held back
    // and written afterwards.
    EXPECT_EQ(capture.Errors().size(), 1u);
}

}  // namespace
