/*
 * Poll drains SDL's events through Handle into members, then builds the frame's InputState from
 * them. Held keys, buttons, mouse and finger last from poll to poll, while fresh presses, wheel
 * steps and typed text are used up by one. The tap key and Escape have flags of their own, because
 * a controller can hold them down as well. When the window is away and the game doesn't run in the
 * background, Poll waits inside SDL until that changes.
 */
#include "engine/window/SdlInput.hpp"

#include <algorithm>

#include <SDL2/SDL.h>

#include "engine/core/Log.hpp"
#include "engine/window/Window.hpp"

namespace Engine {

namespace {

// Space and Escape are missing because OnKey tracks them through their own flags. The letters rely
// on Key listing A to Z in a row as SDL does: the scancode two after A becomes the Key two after
// Key::A.
std::optional<Key> KeyOf(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return static_cast<Key>(static_cast<int>(Key::A) + (scancode - SDL_SCANCODE_A));
    }
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return Key::Enter;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_F1:
            return Key::F1;
        case SDL_SCANCODE_F12:
            return Key::F12;
        default:
            return std::nullopt;
    }
}

std::size_t Index(Key key) {
    return static_cast<std::size_t>(key);
}

// The key a controller's button stands for: south taps, start pauses, the d-pad moves, back
// opens the debug console.
std::optional<Key> ControllerKey(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_BACK:
            return Key::F1;
        case SDL_CONTROLLER_BUTTON_A:
            return Key::Space;
        case SDL_CONTROLLER_BUTTON_START:
            return Key::Escape;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return Key::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return Key::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return Key::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return Key::Right;
        default:
            return std::nullopt;
    }
}

}  // namespace

SdlInput::SdlInput(InputBindings bindings) : m_Bindings(std::move(bindings)) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("cannot read input events: ") + SDL_GetError());
    }
    // Controllers are optional: a failure is a warning, and remembering it keeps the destructor
    // from quitting a subsystem that never started.
    m_ControllersReady = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!m_ControllersReady) {
        Log::Warning(std::string("game controllers are not available: ") + SDL_GetError());
    }
}

SdlInput::~SdlInput() {
    // Controllers are closed while their subsystem is still running.
    for (auto& [id, controller] : m_Controllers) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(controller));
    }
    if (m_ControllersReady) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool SdlInput::Rumble(float strength, std::uint32_t milliseconds) {
    // Strength is clamped first, so the product fits 16 bits: 0.5 gives 32767, and anything above
    // 1 gives 65535.
    const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xffff);
    bool rumbled = false;
    for (auto& [id, controller] : m_Controllers) {
        // The call stands left of the ||, so every controller rumbles even after one has
        // succeeded.
        rumbled = SDL_GameControllerRumble(static_cast<SDL_GameController*>(controller), level,
                                           level, milliseconds) == 0 ||
                  rumbled;
    }
    return rumbled;
}

void SdlInput::Poll(InputState& state, const Time&) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        Handle(event);
    }
    // Asleep until the window is back, but only once the game has been told it is away (in the
    // frame before), so that it could save first.
    while (!m_RunInBackground && m_InBackground && m_ToldAway && !m_Quit) {
        // A failed wait ends the sleep instead of trying again forever.
        if (SDL_WaitEvent(&event) == 0) {
            break;
        }
        Handle(event);
    }
    bool south = false;
    bool start = false;
    state.keys = m_Keys;
    for (const auto& [controller, button] : m_Buttons) {
        south = south || button == SDL_CONTROLLER_BUTTON_A;
        start = start || button == SDL_CONTROLLER_BUTTON_START;
        // The d-pad moves like the arrow keys (the interface's selection).
        if (const std::optional<Key> key = ControllerKey(button);
            key && *key != Key::Space && *key != Key::Escape) {
            // Space and Escape are left out here, since both are written outright below from their
            // flags and the south and start buttons.
            state.keys[Index(*key)] = true;
        }
    }
    state.keys[Index(Key::Space)] = m_TapKey || south;
    state.inFront = !m_InBackground;
    // Set only after inFront has been reported: the first poll away returns normally, and the next
    // one may sleep.
    m_ToldAway = m_InBackground;
    state.keys[Index(Key::Escape)] = m_EscapeKey || start;
    state.pointer = m_Mouse || m_Finger.has_value() || m_PointerPressed;
    // A press released again before this poll still counts for one frame.
    for (std::size_t i = 0; i < m_Pressed.size(); ++i) {
        // A key that went down and up between two polls is false in m_Keys but true in m_Pressed,
        // so it shows as down in this frame and up in the next.
        state.keys[i] = state.keys[i] || m_Pressed[i];
    }
    m_Pressed.fill(false);
    m_PointerPressed = false;
    state.pointerPosition = m_PointerPosition;
    // Wheel and text are added to what the state already holds, while the composition is replaced,
    // being the current state of an unfinished input.
    state.wheel += m_Wheel;
    state.text += m_Text;
    state.composition = m_Composition;
    m_Wheel = 0.0f;
    m_Text.clear();
    state.quit = state.quit || m_Quit;
}

// One key can do several jobs: with Return as the tap key, a press sets both Space and Enter.
// Repeats keep a key held but don't count as a fresh press.
void SdlInput::OnKey(int scancode, bool down, bool repeat, std::uint16_t modifiers) {
    const bool pressed = down && !repeat;
    if (scancode == m_Bindings.tapScancode) {
        m_TapKey = down;
        m_Pressed[Index(Key::Space)] = m_Pressed[Index(Key::Space)] || pressed;
    }
    if (scancode == SDL_SCANCODE_ESCAPE) {
        m_EscapeKey = down;
        m_Pressed[Index(Key::Escape)] = m_Pressed[Index(Key::Escape)] || pressed;
    }
    if (auto key = KeyOf(scancode)) {
        m_Keys[Index(*key)] = down;
        m_Pressed[Index(*key)] = m_Pressed[Index(*key)] || pressed;
    }
    // The shortcuts below act once per press, not on release or repeat. The keys have already been
    // recorded above, so Alt+Enter reaches the game as Enter too.
    if (!down || repeat) {
        return;
    }
    const bool alt = (modifiers & KMOD_ALT) != 0;
    if (scancode == SDL_SCANCODE_F11 ||
        (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER))) {
        if (m_Window != nullptr) {
            m_Window->ToggleFullscreen();
        }
    } else if (scancode == SDL_SCANCODE_F12 && m_Screenshot) {
        m_Screenshot();
    }
}

// Clears fresh presses as well as held ones. A key or button still down when the window returns
// isn't restored from here; it needs a new event.
void SdlInput::ReleaseAll() {
    m_Keys.fill(false);
    m_Pressed.fill(false);
    m_PointerPressed = false;
    m_TapKey = false;
    m_EscapeKey = false;
    m_Buttons.clear();
    m_Mouse = false;
    m_Finger.reset();
}

// Scales window coordinates to pixels, which differ on high-density screens: in an 800 × 600
// window with 1600 × 1200 pixels, (400, 300) becomes (800, 600). Without a window, or with an
// empty one, the point stays as it is.
glm::vec2 SdlInput::ToDrawable(glm::vec2 windowPoint) const {
    if (m_Window == nullptr) {
        return windowPoint;
    }
    const glm::vec2 size(m_Window->Size());
    const glm::vec2 drawable(m_Window->DrawableSize());
    return size.x > 0.0f && size.y > 0.0f ? windowPoint * drawable / size : windowPoint;
}

void SdlInput::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            m_Quit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    // Keys released while another window has the focus are never reported.
                    ReleaseAll();
                    m_InBackground = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    m_InBackground = false;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            OnKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.repeat != 0,
                  event.key.keysym.mod);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as fingers too; their mouse copies would count them twice.
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
                m_Mouse = event.type == SDL_MOUSEBUTTONDOWN;
                // Remembers a click that is released before the next poll, which m_Mouse alone
                // would lose.
                m_PointerPressed = m_PointerPressed || m_Mouse;
                m_PointerPosition = ToDrawable(
                    {static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
            }
            break;
        case SDL_MOUSEMOTION:
            // While a finger is down it owns the pointer, and mouse movement is ignored.
            if (event.motion.which != SDL_TOUCH_MOUSEID && !m_Finger) {
                m_PointerPosition = ToDrawable(
                    {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
            }
            break;
        case SDL_MOUSEWHEEL:
            // A flipped wheel reports the opposite sign, so it is turned back to keep one
            // direction for all settings.
            m_Wheel += static_cast<float>(
                event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
            break;
        case SDL_TEXTINPUT:
            // SDL hands over whole UTF-8 characters.
            m_Text += event.text.text;
            // Finished text replaces the composition that led to it.
            m_Composition.clear();
            break;
        case SDL_TEXTEDITING:
            m_Composition = event.edit.text;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const std::int64_t finger = event.tfinger.fingerId;
            // The first finger down becomes the pointer until it lifts. A second one is turned
            // away by the check below, and doesn't take over when the first is gone.
            if (event.type == SDL_FINGERDOWN && !m_Finger) {
                m_Finger = finger;
                m_PointerPressed = true;
            }
            // An empty m_Finger equals no finger, so the movement of untracked fingers ends here
            // too.
            if (m_Finger != finger) {
                break;
            }
            // Finger positions are fractions of the window.
            glm::vec2 size =
                m_Window != nullptr ? glm::vec2(m_Window->DrawableSize()) : glm::vec2(1.0f);
            m_PointerPosition = glm::vec2(event.tfinger.x, event.tfinger.y) * size;
            if (event.type == SDL_FINGERUP) {
                m_Finger.reset();
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device `which` is a device index, but for removal and buttons it is the
            // instance id, so the map is keyed by the latter.
            if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
                const SDL_JoystickID id =
                    SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
                // SDL counts the opens of a controller. One that is already listed gives the extra
                // open back and keeps the first.
                if (!m_Controllers.emplace(id, controller).second) {
                    SDL_GameControllerClose(controller);
                } else {
                    const char* name = SDL_GameControllerName(controller);
                    Log::Info(std::string("game controller connected: ") +
                              (name != nullptr ? name : "unnamed"));
                }
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            const std::int32_t id = event.cdevice.which;
            if (auto found = m_Controllers.find(id); found != m_Controllers.end()) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(found->second));
                m_Controllers.erase(found);
            }
            // A removed controller's held buttons must go with it, or they would keep their keys
            // down.
            std::erase_if(m_Buttons, [id](const auto& held) { return held.first == id; });
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN: {
            // Held buttons are kept per controller, so releasing south on one doesn't release it
            // on another.
            m_Buttons.emplace(event.cbutton.which, event.cbutton.button);
            const std::optional<Key> key = ControllerKey(event.cbutton.button);
            if (key) {
                // Like a keyboard press, a tap shorter than a poll still counts for one frame.
                m_Pressed[Index(*key)] = true;
            }
            break;
        }
        case SDL_CONTROLLERBUTTONUP:
            m_Buttons.erase({event.cbutton.which, event.cbutton.button});
            break;
        default:
            break;
    }
}

}  // namespace Engine
