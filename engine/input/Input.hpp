#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene/Scene.hpp"

namespace Engine {

enum class Key : uint8_t {
    Space,
    Enter,
    Escape,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
    F1,
    F12,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Count
};

// What the devices report for one frame: keys and the primary pointer held right now.
struct InputState {
    std::array<bool, static_cast<std::size_t>(Key::Count)> keys{};
    bool pointer = false;
    glm::vec2 pointerPosition{0.0f};
    // Scroll-wheel steps this frame (positive: away from the user).
    float wheel = 0.0f;
    // Text typed this frame (UTF-8), and the text being composed by an input method.
    std::string text;
    std::string composition;
    // The window asked to close, or the script ended the run.
    bool quit = false;
    // The window has the focus and is not minimised (always so without a window).
    bool inFront = true;
};

// Where input comes from: the window's events, or a script in headless runs and tests.
class InputSource {
  public:
    virtual ~InputSource() = default;
    // Update the held state for the frame that is beginning.
    virtual void Poll(InputState& state, const Time& time) = 0;
    // Rumble the connected game controllers at a strength from 0 to 1 for the given time;
    // false when there is none to rumble.
    virtual bool Rumble(float /*strength*/, std::uint32_t /*milliseconds*/) { return false; }
};

// The input of the running game, read by game code through the static queries; "down" and
// "up" mean the state changed at the start of this frame.
class Input : public SceneSystem {
  public:
    SystemOrder Order() const override { return SystemOrder::Input; }
    explicit Input(InputSource* source = nullptr);
    ~Input() override;

    void SetSource(InputSource* source) { m_Source = source; }
    void BeginFrame(Scene& scene) override;
    // Through the current source; false without one.
    bool Rumble(float strength, std::uint32_t milliseconds);

    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    // The primary pointer: mouse button 0 or the first touch.
    static bool GetPointer();
    static bool GetPointerDown();
    static bool GetPointerUp();
    static glm::vec2 PointerPosition();
    static float WheelDelta();
    static const std::string& TextTyped();
    static const std::string& TextComposition();
    static bool QuitRequested();
    static bool InFront();

    // A press that the interface took (on a button, say) is not the game's: from the frame
    // it is claimed until the frame after its release, the queries above read it as not held.
    // The interface reads the devices as they are through Raw().
    static void ClaimPointer();
    static void ClaimKey(Key key);
    static const InputState& Raw();
    // While a text field is being edited the keyboard is the field's: from the next frame on,
    // every key but Enter, Escape, Backspace and F1 reads as not held for everyone else, so
    // typing "q" or a space neither quits nor taps.
    static void SetTextEntry(bool on);
    static bool TextEntry();

  private:
    InputSource* m_Source;
};

}  // namespace Engine
