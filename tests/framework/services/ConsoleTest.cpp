// The debug overlay and the log console built from the game's templates, worked through the
// real UI system with a scripted pointer and keys, headless; feedback sent from the console
// reaches the real feedback server on loopback.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/assets/Template.hpp"
#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/ScriptedInput.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiComponents.hpp"
#include "engine/ui/UiSystem.hpp"
#include "framework/services/Console.hpp"
#include "framework/services/DebugComponent.hpp"
#include "framework/services/ServiceComponents.hpp"
#include "tests/engine/net/FrameLoop.hpp"
#include "tests/framework/network/ServerClientFixture.hpp"

namespace {

using QuorvelFramework::Runtime::Console;
using QuorvelFramework::Runtime::DebugComponent;

constexpr float kFrame = 1.0f / 30.0f;

// The main scene's debug object: the overlay and an instance of the console template.
nlohmann::json DebugNode() {
    // Brace depth decides the JSON shape here: a list made up only of pairs that start with a
    // string becomes an object, any other list an array. Each component therefore has its own
    // extra pair of braces, or the array of components would turn into something else.
    auto label = [](const char* name) {
        return nlohmann::json{{"name", name},
                              {"components", {{{"type", "UiRect"}}, {{"type", "Text"}}}}};
    };
    // The two refs are paths to the children declared below, and the tests find the labels and the
    // marker by the same names, so a rename has to be made in both places. The canvas starts
    // inactive, so a visible canvas means that the component switched it on.
    return {{"name", "Debug"},
            {"components",
             {{{"type", "DebugComponent"},
               {"ExecutionStatus", {{"ref", "Canvas/Status"}}},
               {"Console", {{"ref", "Console"}}}}}},
            {"children",
             {{{"name", "Canvas"},
               {"active", false},
               {"components", {{{"type", "UiRect"}}, {{"type", "Canvas"}}}},
               {"children",
                {label("Fps"),
                 label("Version"),
                 {{"name", "Status"}, {"components", {{{"type", "UiRect"}}, {{"type", "Image"}}}}},
                 {{"name", "Watermark"},
                  {"components", {{{"type", "UiRect"}}, {{"type", "Image"}}}}}}}},
              {{"name", "Console"}, {"template", "UIPrefab/Console"}}}}};
}

// A scene with the real servers, scripted input and the UI system on a 1280 x 720 surface,
// holding the debug object with its files in a temporary folder.
class ConsoleTest : public Testing::ServerClientFixture {
  protected:
    // The component types are registered and the input and UI systems are in place before the
    // template is instantiated. The debug component then gets its folder, its server and the
    // clear-log hook, and its build is left open so that each test can choose it.
    void SetUp() override {
        Testing::ServerClientFixture::SetUp();
        Engine::RegisterUiComponents();
        QuorvelFramework::Runtime::RegisterServiceComponents();
        scene.MakeCurrent();
        scene.AddSystem<Engine::Input>(&input);
        // Click() relies on this height of 720 when it turns a layout position into a pointer
        // position.
        Engine::Ui::UiSystem::Of(scene).SetSurfaceSize({1280, 720});
        // Runs when the input system asks for the state of a frame and takes one step off the
        // queue. Keys, button and text are reset first, so nothing stays held from one step to the
        // next unless the next step says so. With an empty queue no key or button is down and no
        // text arrives.
        input.SetDriver([this](Engine::InputState& state, const Engine::Time&) {
            state.keys = {};
            state.pointer = false;
            state.text.clear();
            if (!steps.empty()) {
                const Step& step = steps.front();
                state.pointer = step.pointer;
                state.pointerPosition = step.position;
                // Key::Count stands for no key at all, so it must not be used as an index into the
                // key array.
                if (step.key != Engine::Key::Count) {
                    state.keys[static_cast<std::size_t>(step.key)] = true;
                }
                state.text = step.text;
                state.wheel = step.wheel;
                steps.pop_front();
            }
        });
        int problems = 0;
        Engine::SceneObject* object =
            Engine::Template("test", DebugNode()).Instantiate(scene, nullptr, problems);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(problems, 0);
        debug = object->GetComponent<DebugComponent>();
        // Points the saved files at the temporary folder, so a test neither reads nor leaves a log
        // elsewhere.
        debug->UseFolders(folder / "Save", store);
        debug->UseServer(server);
        // The server calls back through this hook, which ends in the debug component dropping the
        // entries that were sent.
        server->SetClearLogHook([this] { debug->ClearSentLog(); });
        console = debug->GetConsole();
        ASSERT_NE(console, nullptr);
    }
    // The overlay switch is static and would outlive the fixture, so a test that turned it on
    // would change what the next one sees.
    void TearDown() override { DebugComponent::SetLaunchOverlay(false); }

    // Queues one step and runs one frame, which consumes it at once. The queue is thus empty again
    // between calls, and a step cannot slip into a later frame.
    void Frame(glm::vec2 pointer = {0, 0}, bool held = false, Engine::Key key = Engine::Key::Count,
               std::string text = {}, float wheel = 0) {
        steps.push_back({pointer, held, key, std::move(text), wheel});
        scene.Frame(kFrame);
    }
    // The second frame releases the key, so that pressing the same key again counts as a new
    // press; opening and closing the console with F1 depends on it.
    void Press(Engine::Key key) {
        Frame({0, 0}, false, key);
        Frame();
    }
    // Takes four frames: one to bring the layout up to date, one with the pointer over the target,
    // one with the button held and one with it released. Layout heights count from the bottom and
    // pointer heights from the top, so a centre at y = 700 is clicked at pixel 20. The centre is
    // read after the first frame because a view that has just been shown may not have its final
    // place before that.
    void Click(Engine::SceneObject* object) {
        ASSERT_NE(object, nullptr);
        Frame();
        const glm::vec2 centre = object->GetComponent<Engine::UiRect>()->Rect().Center();
        const glm::vec2 pixel{centre.x, 720.0f - centre.y};
        Frame(pixel);
        Frame(pixel, true);
        Frame(pixel);
    }
    Engine::SceneObject* Find(const char* path) { return console->Owner().Find(path); }
    // The slot is the place among the row objects, not the number of the line. The two agree while
    // the list is short, as with the four lines of the colour test, but not once a long list has
    // scrolled.
    std::string RowText(std::size_t slot) {
        Engine::SceneObject* content = Find("Panel/Views/Log/List/Content");
        return content->Child(slot)->Find("Text")->GetComponent<Engine::Ui::Text>()->GetText();
    }

    struct Step {
        glm::vec2 position;
        bool pointer;
        Engine::Key key;
        std::string text;
        float wheel;
    };
    Engine::ScriptedInput input;
    std::deque<Step> steps;
    // The folder belongs to the base class, which is constructed before this member, so the path
    // can be used here.
    Engine::Preferences store{folder / "preferences.json"};
    DebugComponent* debug = nullptr;
    Console* console = nullptr;
};

TEST_F(ConsoleTest, OverlayAndConsoleShowInTestBuildsOrWhenAskedFor) {
    struct Case {
        const char* name;
        bool buildForTest;
        bool launchOverlay;
        bool shown;
    };
    // The table comes down to one rule: the console shows when the build is a test build or the
    // overlay was asked for. All cases share one debug object, so each has to leave the console
    // closed and empty for the next.
    for (const Case& c :
         {Case{"release build", false, false, false}, Case{"test build", true, false, true},
          Case{"release build with the overlay asked for", false, true, true}}) {
        SCOPED_TRACE(c.name);
        // Set ahead of SetBuild(), so that both answers are known when the build arrives.
        DebugComponent::SetLaunchOverlay(c.launchOverlay);
        Engine::Log::Info("before the build is known");
        debug->SetBuild(c.buildForTest, "1.2.30");
        Engine::Log::Warning("after the build is known");
        Frame();
        EXPECT_EQ(debug->Owner().Find("Canvas")->ActiveSelf(), c.shown);
        EXPECT_EQ(debug->ShowsDebug(), c.shown);
        EXPECT_EQ(
            debug->Owner().Find("Canvas/Version")->GetComponent<Engine::Ui::Text>()->GetText(),
            "1.2.30");
        // Entries are collected whatever the build.
        EXPECT_NE(debug->Entries().back().find("after the build is known"), std::string::npos);
        // The count is tested first because it is unsigned: with no lines, subtracting 1 would
        // wrap round to a huge index.
        const bool reached =
            console->LineCount() > 0 &&
            console->LineAt(console->LineCount() - 1).Text.ends_with("after the build is known");
        EXPECT_EQ(reached, c.shown);

        // F1 opens and closes the console only where it shows.
        EXPECT_FALSE(console->IsActive());
        Press(Engine::Key::F1);
        EXPECT_EQ(console->IsActive(), c.shown);
        Press(Engine::Key::F1);
        EXPECT_FALSE(console->IsActive());
        // The same text is logged in each case, so a line left over here could pass for one that
        // reached the console in the next.
        console->ClearLines();
    }
}

// Frame steps as a clock gives them add up to a little less or more than a second, so the rate
// comes out as 29.999166 and the like: the label shows it to one decimal.
TEST_F(ConsoleTest, TheOverlaysFrameRateShowsOneDecimal) {
    debug->SetBuild(true, "1.2.30");
    const struct {
        float step;
        const char* shown;
    } cases[] = {{1.0f / 30.0f, "30.0"}, {1.0f / 60.0f, "60.0"}, {0.07f, "14.3"}};
    // Each case runs for about three seconds of scene time, long enough for the meter to measure
    // several times. A step of 0.07 gives 42 frames and a rate of 1 / 0.07 = 14.2857, shown as
    // 14.3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        for (int i = 0; i < static_cast<int>(3.0f / c.step); ++i) {
            scene.Frame(c.step);
        }
        EXPECT_EQ(debug->Owner().Find("Canvas/Fps")->GetComponent<Engine::Ui::Text>()->GetText(),
                  c.shown);
    }
}

TEST_F(ConsoleTest, LinesAreColouredByLevelAndTheFirstErrorTurnsTheMarkerRed) {
    debug->SetBuild(true, "1.0.0");
    Frame();
    // The marker's colour before any error is the baseline; a log line and a warning must leave it
    // as it is.
    const glm::vec4 clean =
        debug->Owner().Find("Canvas/Status")->GetComponent<Engine::Ui::Image>()->Color();
    // Drops what was logged during the setup, so that the four lines below are the whole list and
    // have the indices 0 to 3.
    console->ClearLines();
    Engine::Log::Info("a log line");
    Engine::Log::Warning("a warning line");
    Frame();
    EXPECT_EQ(debug->Owner().Find("Canvas/Status")->GetComponent<Engine::Ui::Image>()->Color(),
              clean);
    Engine::Log::Error("an error line");
    Engine::Log::Write(Engine::LogType::Exception, "an exception line");
    // The four lines were logged while the console was closed, so the count also shows that it
    // collects them before it is opened.
    Press(Engine::Key::F1);
    ASSERT_EQ(console->LineCount(), 4u);
    const Engine::LogType types[] = {Engine::LogType::Log, Engine::LogType::Warning,
                                     Engine::LogType::Error, Engine::LogType::Exception};
    // Four lines fit in the view, so slot i shows line i and the row can be compared with the
    // stored line directly.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(console->LineAt(i).Type, types[i]);
        EXPECT_EQ(RowText(i), console->LineAt(i).Text);
        EXPECT_EQ(Find("Panel/Views/Log/List/Content")
                      ->Child(i)
                      ->Find("Text")
                      ->GetComponent<Engine::Ui::Text>()
                      ->Color(),
                  Console::ColorOf(types[i]));
        // A prefix that opens with a bracket precedes the message, which is why the other tests
        // compare line texts with ends_with.
        EXPECT_TRUE(console->LineAt(i).Text.starts_with("[")) << console->LineAt(i).Text;
    }
    EXPECT_EQ(Console::ColorOf(Engine::LogType::Log), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(Console::ColorOf(Engine::LogType::Error), Console::ColorOf(Engine::LogType::Assert));
    EXPECT_NE(Console::ColorOf(Engine::LogType::Warning), Console::ColorOf(Engine::LogType::Log));
    // Pure red at about half opacity: 128 / 255 is roughly 0.5.
    EXPECT_EQ(debug->Owner().Find("Canvas/Status")->GetComponent<Engine::Ui::Image>()->Color(),
              glm::vec4(1.0f, 0.0f, 0.0f, 128.0f / 255.0f));
}

TEST_F(ConsoleTest, AClickedLineShowsItsWholeMessageAndTheClearButtonEmptiesTheList) {
    debug->SetBuild(true, "1.0.0");
    Frame();
    console->ClearLines();
    // A message of 25000 characters, some of them not UTF-8, takes three lines of at most
    // 10000 characters; its stack trace follows it in the stack-trace pane.
    std::string huge;
    // The byte 0xff cannot occur in UTF-8, so the text must pass through without being rejected or
    // repaired. The letters repeat every 26 characters, a period that does not divide the line
    // length, so a piece lost or swapped at a cut would show in the joined text.
    for (int i = 0; i < 25000; ++i) {
        huge += i == 7 ? '\xff' : static_cast<char>('a' + i % 26);
    }
    Press(Engine::Key::F1);
    // Goes straight to the console and not through the engine's log, which lets the test choose
    // the stack trace.
    console->Log(huge, "at Trace.Frame()", Engine::LogType::Warning);
    console->Log("short", "", Engine::LogType::Log);
    Frame();
    // Three lines for the long message and one for the short: 25000 characters and the prefix need
    // more than two lines of 10000 and fit in three.
    ASSERT_EQ(console->LineCount(), 4u);
    std::string joined;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_LE(console->LineAt(i).Text.size(), Console::kMaxLineCharacters) << i;
        joined += console->LineAt(i).Text;
    }
    // Joined without separators the pieces give back the message byte for byte; only the prefix of
    // the first line stands before it.
    EXPECT_TRUE(joined.ends_with(huge));

    // Slot 1 holds the middle piece, so the selection has to reach both backwards and forwards to
    // cover the whole message and must stop before the short one at index 3.
    Click(Find("Panel/Views/Log/List/Content")->Child(1));
    EXPECT_EQ(console->SelectText(), (std::vector<std::size_t>{0, 1, 2}));
    // The pieces are put together again without line breaks; the only break added is the one ahead
    // of the stack trace.
    EXPECT_EQ(console->StackTraceText(), joined + "\r\nat Trace.Frame()");
    Frame();
    EXPECT_TRUE(Find("Panel/Views/Log/Trace/Content")->Child(0)->ActiveSelf());

    // The clear button sits in the settings view, which has to be showing before it can be
    // clicked.
    Click(Find("Panel/Navigation/1"));
    EXPECT_TRUE(Find("Panel/Views/Setting")->ActiveSelf());
    EXPECT_FALSE(Find("Panel/Views/Log")->ActiveSelf());
    // Compared with "at least" below, because the clicks may themselves add entries.
    const std::size_t collected = debug->Entries().size();
    Click(Find("Panel/Views/Setting/ClearLogGameObject"));
    EXPECT_EQ(console->LineCount(), 0u);
    EXPECT_TRUE(console->SelectText().empty());
    EXPECT_GE(debug->Entries().size(), collected);  // the collected log is not touched
}

TEST_F(ConsoleTest, TenThousandMessagesAndMoreKeepFewRowsAndScrollToAnyOfThem) {
    debug->SetBuild(true, "1.0.0");
    Press(Engine::Key::F1);
    // Keeps the burst off the terminal. The switch is static, so it is turned back on for the
    // tests that follow.
    Engine::Log::SetStandardErrorSink(false);
    // Numbers 0 to 10499 are logged and 10000 messages are kept, so 0 to 499 fall out and the list
    // begins near 500.
    for (std::size_t i = 0; i < Console::kMaxMessages + 500; ++i) {
        Engine::Log::Info("message " + std::to_string(i));
    }
    Engine::Log::SetStandardErrorSink(true);
    Frame();
    Frame();
    EXPECT_EQ(console->LineCount(), Console::kMaxMessages);
    EXPECT_TRUE(console->LineAt(console->LineCount() - 1).Text.ends_with("message 10499"));
    // The rows on screen are reused for whatever part is in view; one object per line would make
    // ten thousand of them.
    EXPECT_LT(console->RowObjectCount(), 40u);
    // A list at its end follows what arrives, so the last line is in view.
    Engine::Ui::ScrollView* list = console->LogScroll();
    EXPECT_FLOAT_EQ(list->Offset(), list->MaxOffset());

    // Leaves the end of the list, so the next frame has to fill the rows from the oldest messages
    // kept.
    list->SetOffset(0.0f);
    Frame();
    EXPECT_TRUE(RowText(0).ends_with("message 500") || RowText(0).ends_with("message 501"))
        << RowText(0);
    // The wheel moves the list, and the rows follow it.
    Frame({640, 300}, false, Engine::Key::Count, {}, -10.0f);
    Frame();
    EXPECT_GT(list->Offset(), 0.0f);
    bool found = false;
    // A row is 26 units high, so the offset divided by 26, rounded down, is the number of rows
    // scrolled past. At an offset of 260 that is 10, and the first message in view is 510.
    const std::string wanted =
        "message " + std::to_string(500 + static_cast<std::size_t>(list->Offset() / 26.0f));
    // Looks through all the slots, since the reused rows need not be in the order of the lines.
    for (std::size_t slot = 0; slot < console->RowObjectCount(); ++slot) {
        found = found || RowText(slot).ends_with(wanted);
    }
    EXPECT_TRUE(found) << wanted;
}

TEST_F(ConsoleTest, WhatWaitsForTheConsoleBeforeTheBuildIsKnownStaysBounded) {
    Engine::Log::SetStandardErrorSink(false);
    // Each message has 61440 bytes, so the 300 together come to over 18 million, all of it logged
    // before the component knows whether the console will show.
    const std::string big(60 * 1024, 'b');
    for (int i = 0; i < 300; ++i) {
        Engine::Log::Info(big + std::to_string(i));
    }
    Engine::Log::SetStandardErrorSink(true);
    // Knowing that this is a test build is what lets the waiting messages through to the console.
    debug->SetBuild(true, "1.0.0");
    Frame();
    // With lines of 10000 characters this is 61440 / 10000 + 1 = 7. The check below turns lines
    // back into messages: 21 lines are 3 messages, or 184320 bytes.
    const std::size_t linesPerMessage = big.size() / Console::kMaxLineCharacters + 1;
    EXPECT_GT(console->LineCount(), 0u);
    EXPECT_LE(console->LineCount() / linesPerMessage * big.size(),
              DebugComponent::kMaxPendingBytes);
    // The newest message is still there, so it is the older ones that give way when the limit is
    // reached.
    EXPECT_TRUE(console->LineAt(console->LineCount() - 1).Text.ends_with("299"));
}

TEST_F(ConsoleTest, FeedbackTypedInTheConsoleReachesTheFeedbackServer) {
    debug->SetBuild(true, "1.0.3");
    // The id is handed over as a function, so the component can ask for it when it needs it and
    // not at setup.
    debug->SetPlayerIdSource([] { return std::string("p1"); });
    Frame();
    Press(Engine::Key::F1);
    // Has to come before the feedback is sent, because it is looked for in the uploaded log.
    Engine::Log::Info("logged before the feedback");
    Click(Find("Panel/Navigation/1"));
    // The click gives the input field the focus; the text of the next frame goes to whatever field
    // has it.
    Click(Find("Panel/Views/Setting/Feedback"));
    Frame({0, 0}, false, Engine::Key::Count, "The console works");
    Click(Find("Panel/Views/Setting/SendFeedback"));
    // The upload takes many turns of the network loop, so the files are looked for only once the
    // traffic has settled.
    RunUntilQuiet();
    Frame();

    std::vector<std::filesystem::path> uploads;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "uploads")) {
        uploads.push_back(entry.path());
    }
    // Stops the test here if there is no upload, since uploads[0] is read next.
    ASSERT_EQ(uploads.size(), 1u);
    std::ifstream message(uploads[0] / "files" / "Message.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(message), {}), "The console works");
    std::ifstream log(uploads[0] / "files" / "Log.txt", std::ios::binary);
    EXPECT_NE(
        std::string(std::istreambuf_iterator<char>(log), {}).find("logged before the feedback"),
        std::string::npos);
}

}  // namespace
