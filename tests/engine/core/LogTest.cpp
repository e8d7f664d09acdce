/*
 * Checks which log calls reach listeners and the standard-error sink, and what a listener may do
 * while it is being called. The log is one static object shared by the whole test program, so each
 * test undoes its changes to it: listeners are removed by their id and switches are turned back
 * on. The first test registers a listener of its own to see the stack argument; the others read
 * messages through LogCapture. StandardErrorCapture adds the second way out, by pointing
 * descriptor 2 at a temporary file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

TEST(EngineLog, ListenersHearEveryTypeAndSevereOnesCarryAStack) {
    std::vector<std::pair<Engine::LogType, bool>> heard;
    int id = Engine::Log::AddListener(
        [&](std::string_view, std::string_view stack, Engine::LogType type) {
            // Keeps only whether a stack came, as its text depends on the build and the call site.
            heard.emplace_back(type, !stack.empty());
        });
    Engine::Log::Info("a");
    Engine::Log::Warning("b");
    Engine::Log::Error("c");
    // A true condition is handed back and writes nothing, so the expected list goes straight from
    // Error to the failed Assert.
    EXPECT_TRUE(Engine::Log::Assert(true, "not written"));
    EXPECT_FALSE(Engine::Log::Assert(false, "d"));
    Engine::Log::Exception("e");
    Engine::Log::RemoveListener(id);
    // A sixth entry in the list would show that the listener outlived its removal.
    Engine::Log::Info("after removal");

    std::vector<std::pair<Engine::LogType, bool>> expected = {{Engine::LogType::Log, false},
                                                              {Engine::LogType::Warning, false},
                                                              {Engine::LogType::Error, true},
                                                              {Engine::LogType::Assert, true},
                                                              {Engine::LogType::Exception, true}};
    EXPECT_EQ(heard, expected);
}

TEST(EngineLog, SwitchedOffNothingIsHeard) {
    Testing::LogCapture capture;
    Engine::Log::SetEnabled(false);
    Engine::Log::Error("dropped");
    // Back on before the first ASSERT, which leaves the test when it fails and would otherwise
    // leave logging off for later tests.
    Engine::Log::SetEnabled(true);
    Engine::Log::Info("kept");
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "kept");
}

// What the standard-error sink prints while it lives (the sink on, stderr sent to a file).
class StandardErrorCapture {
  public:
    StandardErrorCapture() : m_File(std::tmpfile()), m_Saved(::dup(2)) {
        // Text still buffered belongs to the old target; flushed after the dup2 it would land in
        // the file.
        std::fflush(stderr);
        ::dup2(::fileno(m_File), 2);
        Engine::Log::SetStandardErrorSink(true);
    }
    ~StandardErrorCapture() {
        // The sink goes off and the buffer is flushed while descriptor 2 still names the file, so
        // no captured text spills onto the real stderr.
        Engine::Log::SetStandardErrorSink(false);
        std::fflush(stderr);
        ::dup2(m_Saved, 2);
        ::close(m_Saved);
        std::fclose(m_File);
    }
    // A copy would close the same file and descriptor a second time.
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    std::string Printed() const {
        std::fflush(stderr);
        std::string text;
        // Descriptor 2 shares its file offset with m_File, so rewinding also moves where stderr
        // writes; reading through to the end puts it back.
        std::rewind(m_File);
        for (int c = std::fgetc(m_File); c != EOF; c = std::fgetc(m_File)) {
            text += static_cast<char>(c);
        }
        return text;
    }

  private:
    std::FILE* m_File;
    int m_Saved;
};

// The program's switch and the content's: a message goes out, to the sink and to listeners,
// only while both are on, whichever was set last.
TEST(EngineLog, OutputNeedsBothTheProgramsAndTheContentsSwitch) {
    struct Case {
        bool program;
        bool content;
        bool heard;
    };
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false},
                         Case{false, false, false}}) {
        std::string printed;
        std::size_t heard = 0;
        {
            Testing::LogCapture capture;
            StandardErrorCapture standardError;
            Engine::Log::SetEnabled(c.program);
            Engine::Log::SetConfiguredOutput(c.content);
            EXPECT_EQ(Engine::Log::Enabled(), c.heard);
            Engine::Log::Warning("switched");
            Engine::Log::SetEnabled(true);
            Engine::Log::SetConfiguredOutput(true);
            printed = standardError.Printed();
            heard = capture.Entries().size();
        }
        EXPECT_EQ(printed, c.heard ? "[Warning] switched\n" : "") << c.program << c.content;
        EXPECT_EQ(heard, c.heard ? 1u : 0u) << c.program << c.content;
    }
}

TEST(EngineLog, ListenerMayLogAndManyThreadsMayWrite) {
    Testing::LogCapture capture;
    int id =
        Engine::Log::AddListener([](std::string_view message, std::string_view, Engine::LogType) {
            // The answer is not itself "ping", so the nested call stops after one level.
            if (message == "ping") {
                Engine::Log::Info("pong");
            }
        });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            for (int j = 0; j < 100; ++j) {
                Engine::Log::Info("ping");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    Engine::Log::RemoveListener(id);
    // 4 threads times 100 pings is 400, and each ping brings one pong: 800.
    EXPECT_EQ(capture.Entries().size(), 800u);
}

}  // namespace
