// SDL's events, pushed into SDL's real queue, as the game's input sees them.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <fstream>

#include "engine/window/InputBindings.hpp"
#include "engine/window/SdlInput.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Engine::Key;

// Each test queues hand-made SDL events, calls Poll for one frame and looks at m_State. No real
// device is needed, so controller and finger ids are arbitrary numbers that just have to match
// between related events.
class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override { Start({}); }
    // Can be called again inside a test to swap the bindings. The SDL queue is shared by the whole
    // process, so it is flushed after the new input exists; leftovers from an earlier test or from
    // the setup itself would otherwise reach the first Poll.
    void Start(const Engine::InputBindings& bindings) {
        m_Input = std::make_unique<Engine::SdlInput>(bindings);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        m_State = {};
    }

    // Just the scancode is filled in, not the key symbol, and the event's state field stays zero
    // for presses too. The input therefore has to go by scancode and event type.
    void Key(SDL_Scancode scancode, bool down, Uint16 modifiers = 0, bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = modifiers;
        event.key.repeat = repeat ? 1 : 0;
        Push(event);
    }
    // Passing SDL_TOUCH_MOUSEID as which marks the event as one SDL made from a touch.
    void Mouse(bool down, int x, int y, Uint32 which = 0) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.which = which;
        event.button.x = x;
        event.button.y = y;
        Push(event);
    }
    // SDL gives finger positions as fractions of the window, 0 to 1, unlike the pixels of mouse
    // events.
    void Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = finger;
        event.tfinger.x = x;
        event.tfinger.y = y;
        Push(event);
    }
    void Button(SDL_JoystickID controller, SDL_GameControllerButton button, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        event.cbutton.which = controller;
        event.cbutton.button = static_cast<Uint8>(button);
        Push(event);
    }
    // SDL copies the event into its queue, so callers can pass a local. A result other than 1
    // means it was filtered out or failed; the assertion then leaves this helper but not the
    // calling test.
    void Push(SDL_Event& event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    // The same m_State goes in on every call, so a key stays held across frames until something
    // releases it. The result refers to that state and changes with the next Poll.
    const Engine::InputState& Poll() {
        m_Input->Poll(m_State, m_Time);
        return m_State;
    }
    // The type is written Engine::Key because the member function Key hides the short name here.
    // Key::Space still works in the tests, since lookup before :: ignores functions.
    bool Held(Engine::Key key) const { return m_State.keys[static_cast<std::size_t>(key)]; }

    std::unique_ptr<Engine::SdlInput> m_Input;
    Engine::InputState m_State;
    Engine::Time m_Time;
};

TEST_F(SdlInputTest, TheSpaceBarIsTheTapButtonAndLettersAreThemselves) {
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_W, true);
    Poll();
    EXPECT_TRUE(Held(Key::Space));
    EXPECT_TRUE(Held(Key::W));
    EXPECT_FALSE(Held(Key::Enter));
    Key(SDL_SCANCODE_SPACE, false);
    Poll();
    EXPECT_FALSE(Held(Key::Space));
    EXPECT_TRUE(Held(Key::W)) << "still held";
}

// The rebound key does two jobs: Return reports the tap key Space and still its own Enter.
TEST_F(SdlInputTest, AReboundTapKeyTapsAndTheSpaceBarNoLonger) {
    Engine::InputBindings bindings;
    bindings.tapKey = "Return";
    bindings.tapScancode = SDL_SCANCODE_RETURN;
    Start(bindings);
    Key(SDL_SCANCODE_SPACE, true);
    Poll();
    EXPECT_FALSE(Held(Key::Space));
    Key(SDL_SCANCODE_RETURN, true);
    Poll();
    EXPECT_TRUE(Held(Key::Space));
    EXPECT_TRUE(Held(Key::Enter));
}

TEST_F(SdlInputTest, EscapeOrTheControllersStartButtonIsThePauseKey) {
    Key(SDL_SCANCODE_ESCAPE, true);
    Poll();
    EXPECT_TRUE(Held(Key::Escape));
    Key(SDL_SCANCODE_ESCAPE, false);
    // The keyboard release and the controller press fall into one frame, and the key must come out
    // held: one source letting go may not cancel the other.
    Button(3, SDL_CONTROLLER_BUTTON_START, true);
    Poll();
    EXPECT_TRUE(Held(Key::Escape));
    Button(3, SDL_CONTROLLER_BUTTON_START, false);
    Poll();
    EXPECT_FALSE(Held(Key::Escape));
}

TEST_F(SdlInputTest, F1OrTheControllersBackButtonIsTheConsoleKey) {
    Key(SDL_SCANCODE_F1, true);
    Poll();
    EXPECT_TRUE(Held(Key::F1));
    Key(SDL_SCANCODE_F1, false);
    Button(3, SDL_CONTROLLER_BUTTON_BACK, true);
    Poll();
    EXPECT_TRUE(Held(Key::F1));
    Button(3, SDL_CONTROLLER_BUTTON_BACK, false);
    Poll();
    EXPECT_FALSE(Held(Key::F1));
}

// Both halves of each press are queued before the first Poll, so applying them naively would leave
// nothing held. The release has to wait for the second Poll, which gets no new events. The pointer
// position is already that of the release, (12, 22).
TEST_F(SdlInputTest, APressReleasedWithinOneFrameIsHeldForThatFrame) {
    Key(SDL_SCANCODE_L, true);
    Key(SDL_SCANCODE_L, false);
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_SPACE, false);
    Mouse(true, 10, 20);
    Mouse(false, 12, 22);
    Button(4, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    Button(4, SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    Poll();
    EXPECT_TRUE(Held(Key::L));
    EXPECT_TRUE(Held(Key::Space));
    EXPECT_TRUE(Held(Key::Up));
    EXPECT_TRUE(m_State.pointer);
    EXPECT_EQ(m_State.pointerPosition, glm::vec2(12, 22));
    Poll();
    EXPECT_FALSE(Held(Key::L));
    EXPECT_FALSE(Held(Key::Space));
    EXPECT_FALSE(Held(Key::Up));
    EXPECT_FALSE(m_State.pointer);
}

TEST_F(SdlInputTest, TheDpadHoldsTheArrowsAndTheWheelAndTypedTextPassOnce) {
    Button(1, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    Push(wheel);
    for (const char* piece : {"a", "\xE8\xB7\x9D"}) {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        // The text field is a fixed-size array inside the event, so the copy is bounded by its
        // size.
        std::snprintf(text.text.text, sizeof text.text.text, "%s", piece);
        Push(text);
    }
    Poll();
    Engine::InputState& state = m_State;
    EXPECT_TRUE(Held(Key::Left));
    EXPECT_FALSE(Held(Key::Right));
    EXPECT_FLOAT_EQ(state.wheel, -2.0f);
    EXPECT_EQ(state.text, "a\xE8\xB7\x9D");
    // The input system clears what was typed before each poll; the source adds only news.
    state.text.clear();
    // Does for the wheel what is done for the text, as state refers to the very m_State that Poll
    // adds to.
    state.wheel = 0.0f;
    Button(1, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    Poll();
    EXPECT_FALSE(Held(Key::Left));
    EXPECT_EQ(state.text, "");
    EXPECT_FLOAT_EQ(state.wheel, 0.0f);
}

// The tap is tracked per controller: 1 and 2 press, 1 lets go, and 2 keeps it held. Controller 2
// never sends a release, so its removal has to count as one.
TEST_F(SdlInputTest, TheSouthButtonOfAnyControllerTapsUntilReleasedOrUnplugged) {
    Button(1, SDL_CONTROLLER_BUTTON_A, true);
    Button(2, SDL_CONTROLLER_BUTTON_A, true);
    Button(1, SDL_CONTROLLER_BUTTON_A, false);
    Poll();
    EXPECT_TRUE(Held(Key::Space)) << "the second controller still holds it";
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // For a removal SDL puts the instance id here, the same kind of id that button events carry.
    removed.cdevice.which = 2;
    Push(removed);
    Poll();
    EXPECT_FALSE(Held(Key::Space));
    Button(1, SDL_CONTROLLER_BUTTON_B, true);
    Poll();
    EXPECT_FALSE(Held(Key::Space)) << "other buttons do not tap";
}

TEST_F(SdlInputTest, TheMouseButtonAndTheFirstFingerAreThePointer) {
    Mouse(true, 40, 30);
    Poll();
    EXPECT_TRUE(m_State.pointer);
    EXPECT_EQ(m_State.pointerPosition, glm::vec2(40.0f, 30.0f));
    Mouse(false, 40, 30);
    // The mouse copy of a touch is not a second pointer.
    Mouse(true, 5, 5, SDL_TOUCH_MOUSEID);
    Poll();
    EXPECT_FALSE(m_State.pointer);

    // Finger 11 lands first and owns the pointer. Finger 12 has a different x, so the position
    // check would show it taking over.
    Finger(SDL_FINGERDOWN, 11, 0.25f, 0.5f);
    Finger(SDL_FINGERDOWN, 12, 0.75f, 0.5f);
    Poll();
    EXPECT_TRUE(m_State.pointer);
    EXPECT_EQ(m_State.pointerPosition, glm::vec2(0.25f, 0.5f)) << "no window: fractions stay";
    Finger(SDL_FINGERUP, 12, 0.75f, 0.5f);
    Poll();
    EXPECT_TRUE(m_State.pointer) << "a second finger lifting does not release the first";
    Finger(SDL_FINGERUP, 11, 0.25f, 0.5f);
    Poll();
    EXPECT_FALSE(m_State.pointer);
}

// No release events are queued for the key, the mouse or the controller, so the lost focus alone
// has to let go of all three. It must not be taken for a request to quit.
TEST_F(SdlInputTest, LosingFocusReleasesEverythingAndClosingQuits) {
    Key(SDL_SCANCODE_SPACE, true);
    Mouse(true, 1, 1);
    Button(1, SDL_CONTROLLER_BUTTON_A, true);
    Poll();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(focus);
    Poll();
    EXPECT_FALSE(Held(Key::Space));
    EXPECT_FALSE(m_State.pointer);
    EXPECT_FALSE(m_State.quit);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_TRUE(Poll().quit);
}

TEST_F(SdlInputTest, WithoutRunningInTheBackgroundPollWaitsForTheFocusToComeBack) {
    auto windowEvent = [this](SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = static_cast<Uint8>(id);
        Push(event);
    };
    // Running in the background: the frame goes on while the window is away.
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // This test queues no key-up for X, which is what lets the later check tie its release to the
    // lost focus.
    Key(SDL_SCANCODE_X, true);
    Poll();
    EXPECT_TRUE(m_Input->InBackground());
    EXPECT_TRUE(Held(Engine::Key::X));
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    Poll();
    EXPECT_FALSE(m_Input->InBackground());

    // Not running in the background: the poll goes on reading events until the focus is
    // back, so the key pressed after it is seen in the same frame.
    m_Input->SetRunInBackground(false);
    // All three events must be queued before Poll is called: it waits on this same thread, so
    // nothing could push the focus event afterwards and the test would hang.
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Key(SDL_SCANCODE_Y, true);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Poll();
    EXPECT_FALSE(m_Input->InBackground());
    EXPECT_TRUE(Held(Engine::Key::Y));
    EXPECT_FALSE(Held(Engine::Key::X)) << "losing the focus released it";
    // Closing the window ends the wait too.
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // No focus gain follows this time, so the quit event is what lets Poll return.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_TRUE(Poll().quit);
}

TEST_F(SdlInputTest, F12AsksForOneScreenshotPerPress) {
    int shots = 0;
    m_Input->SetScreenshotHandler([&] { ++shots; });
    Key(SDL_SCANCODE_F12, true);
    // A key held down sends repeated key-down events with the repeat flag set; this one must not
    // take a second shot.
    Key(SDL_SCANCODE_F12, true, 0, true);
    Key(SDL_SCANCODE_F12, false);
    Poll();
    EXPECT_EQ(shots, 1);
}

TEST(InputBindings, TheTapKeyComesFromTheSettingsFile) {
    struct Case {
        const char* name;
        const char* content;  // null: no file
        const char* tapKey;
        int scancode;
        bool error;
    };
    // A missing file or an absent setting quietly gives the default Space. The last four cases
    // have a file that cannot be used: they give the default as well, but log one error.
    const Case cases[] = {
        {"no file", nullptr, "Space", SDL_SCANCODE_SPACE, false},
        {"rebound", R"({"tapKey": "Return"})", "Return", SDL_SCANCODE_RETURN, false},
        {"letter", R"({"tapKey": "X"})", "X", SDL_SCANCODE_X, false},
        {"nothing set", "{}", "Space", SDL_SCANCODE_SPACE, false},
        {"unknown key", R"({"tapKey": "Warp"})", "Space", SDL_SCANCODE_SPACE, true},
        {"not a name", R"({"tapKey": 5})", "Space", SDL_SCANCODE_SPACE, true},
        {"broken", R"({"tapKey": )", "Space", SDL_SCANCODE_SPACE, true},
        {"not an object", "[1]", "Space", SDL_SCANCODE_SPACE, true},
    };
    for (const Case& c : cases) {
        // A fresh directory per case keeps an earlier case's file from being found.
        Testing::TempDir dir;
        const auto file = dir / Engine::InputBindings::kFileName;
        if (c.content != nullptr) {
            // The stream is a temporary, closed at the end of this statement, so the content is on
            // file before Load reads it.
            std::ofstream(file) << c.content;
        }
        Testing::LogCapture log;
        Engine::InputBindings bindings = Engine::InputBindings::Load(file);
        EXPECT_EQ(bindings.tapKey, c.tapKey) << c.name;
        EXPECT_EQ(bindings.tapScancode, c.scancode) << c.name;
        EXPECT_EQ(log.Errors().size(), c.error ? 1u : 0u) << c.name;
        // The count check above does not stop the test, so the list is tested again before its
        // first entry is read. The message has to name the file that was at fault.
        if (c.error && !log.Errors().empty()) {
            EXPECT_NE(log.Errors()[0].find(file.string()), std::string::npos) << log.Errors()[0];
        }
    }
}

}  // namespace
