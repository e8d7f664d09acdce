#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include "engine/input/Input.hpp"
#include "engine/window/InputBindings.hpp"

union SDL_Event;

namespace Engine {

class Window;

// Input from SDL's events, read at the start of every frame:
// - Key::Space is the tap button: held while the bound tap key (default the space bar) or a
//   game controller's south button is held;
// - Key::Escape is the pause key: Escape or a controller's start button;
// - a controller's d-pad holds the arrow keys;
// - the other keys are their own keys;
// - the pointer is mouse button 0 or the first finger on a touch screen, at its position in
//   drawable pixels from the window's top-left corner;
// - the mouse wheel, typed text (UTF-8, SDL's text input, which is on by default on a desktop)
//   and an input method's composition pass through;
// - closing the window asks to quit;
// - the window is in front while it has the focus and is not minimised.
// A press released before the next poll is still held for that one frame. Controllers are
// opened as they are plugged in. F11 or Alt+Enter toggle full screen and F12 calls the
// screenshot handler. Losing the window's focus releases everything held; unless the game
// runs in the background, the next Poll (the game was told in the frame before) then waits
// until the window has its focus again (or is closed), so the game stands still meanwhile.
class SdlInput final : public InputSource {
  public:
    explicit SdlInput(InputBindings bindings = {});
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // The window to toggle full screen and to scale pointer positions for (null: none).
    void SetWindow(Window* window) { m_Window = window; }
    void SetScreenshotHandler(std::function<void()> handler) { m_Screenshot = std::move(handler); }
    void SetRunInBackground(bool enabled) { m_RunInBackground = enabled; }
    // Whether the window has lost its focus or is minimised.
    bool InBackground() const { return m_InBackground; }
    const InputBindings& Bindings() const { return m_Bindings; }
    std::size_t ControllerCount() const { return m_Controllers.size(); }

    void Poll(InputState& state, const Time& time) override;
    // Every open controller that can rumble does, both motors at the strength.
    bool Rumble(float strength, std::uint32_t milliseconds) override;

  private:
    void Handle(const SDL_Event& event);
    void OnKey(int scancode, bool down, bool repeat, std::uint16_t modifiers);
    void ReleaseAll();
    glm::vec2 ToDrawable(glm::vec2 windowPoint) const;

    InputBindings m_Bindings;
    Window* m_Window = nullptr;
    std::function<void()> m_Screenshot;
    // Whether SDL's controller support started (it needs no device to start).
    bool m_ControllersReady = false;
    std::array<bool, static_cast<std::size_t>(Key::Count)> m_Keys{};
    // Presses since the last poll, so a tap quicker than a frame is still seen.
    std::array<bool, static_cast<std::size_t>(Key::Count)> m_Pressed{};
    bool m_PointerPressed = false;
    bool m_TapKey = false;
    bool m_EscapeKey = false;
    // Controllers by SDL instance id, and the (controller, button) pairs held.
    std::map<std::int32_t, void*> m_Controllers;
    std::set<std::pair<std::int32_t, int>> m_Buttons;
    bool m_Mouse = false;
    std::optional<std::int64_t> m_Finger;
    glm::vec2 m_PointerPosition{0.0f};
    float m_Wheel = 0.0f;
    std::string m_Text;
    std::string m_Composition;
    bool m_Quit = false;
    bool m_RunInBackground = true;
    bool m_InBackground = false;
    bool m_ToldAway = false;
};

}  // namespace Engine
