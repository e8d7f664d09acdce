// The debug component collecting the engine's log, keeping it under Save/, and uploading it with
// the feedback to the real feedback server on loopback; the frame-rate meter.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"
#include "engine/platform/Preferences.hpp"
#include "framework/services/DebugComponent.hpp"
#include "framework/services/FpsCounter.hpp"
#include "tests/engine/net/FrameLoop.hpp"
#include "tests/engine/net/LoopbackServer.hpp"
#include "tests/framework/network/ServerClientFixture.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using QuorvelFramework::Runtime::DebugComponent;
using QuorvelFramework::Runtime::FpsCounter;

// Binary mode keeps the line endings as they are on disk. A file that cannot be opened reads as an
// empty text.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Matches a part of the entry, because the stored text has more around the message.
bool AnyContains(const std::deque<std::string>& entries, std::string_view text) {
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
        return entry.find(text) != std::string::npos;
    });
}

// A debug component whose files are in a temporary save folder, next to the real servers.
class DebugComponentTest : public Testing::ServerClientFixture {
  protected:
    // The base class starts the server, so it goes first. The hook connects the two: when the
    // server reports a log as received, the component drops what it sent.
    void SetUp() override {
        Testing::ServerClientFixture::SetUp();
        debug = Make();
        server->SetClearLogHook([this] { debug->ClearSentLog(); });
        debug->UseServer(server);
        // A release build is enough here, as entries are collected in any build. The version is
        // the one the upload test expects in its fields.
        debug->SetBuild(false, "1.0.3");
    }
    // Each call adds another component on the same folder and store, so a second one finds what
    // the first has saved, as the next run of the game would.
    DebugComponent* Make() {
        auto* component = scene.CreateObject("Debug")->AddComponent<DebugComponent>();
        component->UseFolders(folder / "Save", store);
        return component;
    }

    Engine::Preferences store{folder / "preferences.json"};
    DebugComponent* debug = nullptr;
};

TEST_F(DebugComponentTest, CountsErrorLevelsAndFormatsEachEntry) {
    // Starts from an empty log; the counts below are still taken relative to the previous one, so
    // each case stands alone.
    debug->ClearLog();
    struct Case {
        Engine::LogType type;
        int added;
    };
    for (const Case& c : {Case{Engine::LogType::Log, 0}, Case{Engine::LogType::Warning, 0},
                          Case{Engine::LogType::Error, 1}, Case{Engine::LogType::Assert, 1},
                          Case{Engine::LogType::Exception, 1}}) {
        const int before = debug->ErrorCount();
        Engine::Log::Write(c.type, "entry of its type");
        EXPECT_EQ(debug->ErrorCount(), before + c.added) << Engine::LogTypeName(c.type);
        // Copied, because the next write may push entries out of the deque.
        const std::string last = debug->Entries().back();
        // An entry carries the level's name and then the message, with single spaces between them,
        // and ends in a Windows line break.
        EXPECT_NE(last.find(std::string(" ") + Engine::LogTypeName(c.type) + " entry of its type"),
                  std::string::npos)
            << last;
        EXPECT_TRUE(last.ends_with("\r\n")) << last;
    }
    EXPECT_TRUE(debug->HasLog());
    debug->ClearLog();
    EXPECT_FALSE(debug->HasLog());
    EXPECT_TRUE(debug->Entries().empty());
}

TEST_F(DebugComponentTest, KeepsTheLastTenThousandAndBoundsEachEntry) {
    Engine::Log::SetStandardErrorSink(false);  // ten thousand lines need not reach the terminal
    for (std::size_t i = 0; i <= DebugComponent::kMaxEntries; ++i) {
        Engine::Log::Info("line " + std::to_string(i));
    }
    Engine::Log::SetStandardErrorSink(true);
    std::deque<std::string> entries = debug->Entries();
    ASSERT_EQ(entries.size(), DebugComponent::kMaxEntries);
    EXPECT_NE(entries.front().find(" line 1 "), std::string::npos) << entries.front();
    EXPECT_NE(entries.back().find(" line 10000 "), std::string::npos) << entries.back();

    // A huge message with bytes that are not UTF-8 is kept, cut to a bounded size.
    std::string huge(3 * DebugComponent::kMaxEntryBytes, 'x');
    huge[10] = '\xff';
    huge[DebugComponent::kMaxEntryBytes - 1] = '\xe4';  // a sequence cut at the limit
    Engine::Log::Warning(huge);
    entries = debug->Entries();
    // The deque was already full, so the new entry has replaced the oldest one.
    EXPECT_EQ(entries.size(), DebugComponent::kMaxEntries);
    // The 100 bytes leave room for what is put around the message: the prefix, the cut mark and
    // the line break.
    EXPECT_LT(entries.back().size(), DebugComponent::kMaxEntryBytes + 100);
    // The invalid byte is kept between its neighbours and not replaced.
    EXPECT_NE(entries.back().find("x\xffx"), std::string::npos);
    EXPECT_NE(entries.back().find("[cut]"), std::string::npos);
}

TEST_F(DebugComponentTest, ClearingSavesAndANewComponentLoadsWhatWasSaved) {
    debug->ClearLog();
    Engine::Log::Error("kept across runs");
    debug->SaveLog();
    const std::string file = ReadFile(folder / "Save" / "Log.txt");
    // The entry brings its own "\r\n", and saving adds one "\n" after it.
    EXPECT_TRUE(file.ends_with("\r\n\n")) << file;
    // The default of -1 tells a count that was not stored from a stored 0.
    EXPECT_EQ(store.GetInt("ErrorCount", -1), 1);

    // Plays the part of the next run: it reads the log and the error count back when it is given
    // the folder.
    DebugComponent* next = Make();
    EXPECT_TRUE(AnyContains(next->Entries(), "kept across runs"));
    EXPECT_GE(next->ErrorCount(), 1);
    EXPECT_TRUE(next->HasLog());

    // Clearing writes through at once: the file is emptied and the count set to 0 without a call
    // to SaveLog().
    next->ClearLog();
    EXPECT_EQ(ReadFile(folder / "Save" / "Log.txt"), "");
    EXPECT_EQ(store.GetInt("ErrorCount", -1), 0);
}

TEST_F(DebugComponentTest, UploadCarriesTheLogAndClearsOnlyWhatItSent) {
    debug->ClearLog();
    for (const char* message : {"first entry", "second entry", "third entry"}) {
        Engine::Log::Info(message);
    }
    const std::string feedback = "The car is far too slow uphill!? 35";  // 35 characters
    // Guards the text against edits, since the field checked below depends on its length.
    ASSERT_EQ(feedback.size(), 35u);
    debug->UploadLog("p1", feedback);
    // Logged after the upload was started but before the network has run. The upload has to work
    // on what was there at the call, so this line is neither sent nor cleared.
    Engine::Log::Info("logged during the upload");
    RunUntilQuiet();
    // A few more frames let the scene act on the answer once the traffic has ended.
    Testing::RunFrames(scene, 3);

    std::vector<std::filesystem::path> uploads;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "uploads")) {
        uploads.push_back(entry.path());
    }
    ASSERT_EQ(uploads.size(), 1u);
    const std::string sentLog = ReadFile(uploads[0] / "files" / "Log.txt");
    for (const char* message : {"first entry", "second entry", "third entry"}) {
        EXPECT_NE(sentLog.find(message), std::string::npos) << message;
    }
    EXPECT_EQ(sentLog.find("logged during the upload"), std::string::npos);
    EXPECT_EQ(ReadFile(uploads[0] / "files" / "Message.txt"), feedback);
    const nlohmann::json fields = nlohmann::json::parse(std::ifstream(uploads[0] / "fields.json"));
    EXPECT_EQ(fields["Player"], "p1");
    EXPECT_EQ(fields["VersionCode"], "1.0.3");
    // This field holds only the first 20 of the 35 characters, while Message.txt carries the whole
    // text.
    EXPECT_EQ(fields["Feedback"], "The car is far too s");
    EXPECT_EQ(ReadFile(folder / "Save" / "Message.txt"), feedback);

    // Both halves count: what was sent is gone, and what arrived meanwhile is still there.
    const std::deque<std::string> left = debug->Entries();
    EXPECT_TRUE(AnyContains(left, "logged during the upload"));
    EXPECT_FALSE(AnyContains(left, "first entry"));
}

TEST_F(DebugComponentTest, FailedUploadKeepsEveryEntry) {
    // Nothing listens on this port, so the connection fails and no answer comes that could clear
    // the log.
    UseFeedbackPort(Testing::ClosedLoopbackPort());
    debug->ClearLog();
    Engine::Log::Info("must survive");
    debug->UploadLog("p1", "feedback");
    RunUntilQuiet();
    Testing::RunFrames(scene, 3);
    EXPECT_TRUE(AnyContains(debug->Entries(), "must survive"));
    EXPECT_GE(debug->ErrorCount(), 1);  // the failure itself is an error entry
}

TEST(FpsCounterTest, RejectsNonPositiveIntervals) {
    for (const float interval : {0.0f, -1.0f}) {
        Testing::LogCapture log;
        // Built while the capture is running, since the message comes from the constructor or the
        // update; exactly one is expected from both together.
        FpsCounter counter(interval);
        counter.Update(1.0f / 60, 1.0f / 60);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"Update interval is invalid."});
        // A rejected interval is stored as 0, and the update after it measures nothing.
        EXPECT_EQ(counter.UpdateInterval(), 0.0f);
        EXPECT_EQ(counter.CurrentFps(), 0.0f);
    }
}

TEST(FpsCounterTest, MeasuresRealTimeOnlyOncePerInterval) {
    // The scaled step is 0, as in a paused game: only real time counts.
    FpsCounter counter(0.5f);
    counter.Update(0.0f, 1.0f / 60);
    EXPECT_NEAR(counter.CurrentFps(), 60.0f, 0.01f);  // the first update measures at once
    // 14 frames of 1/30 s make 0.467 s, just short of the interval of 0.5 s, so the old rate must
    // still stand.
    for (int frame = 0; frame < 14; ++frame) {
        counter.Update(0.0f, 1.0f / 30);
    }
    EXPECT_NEAR(counter.CurrentFps(), 60.0f, 0.01f);  // not yet half a second
    // The fifteenth frame reaches half a second: 15 frames in 0.5 s are 30 per second. The wider
    // tolerance allows for rounding in the summed steps.
    counter.Update(0.0f, 1.0f / 30);
    EXPECT_NEAR(counter.CurrentFps(), 30.0f, 0.5f);
}

}  // namespace
