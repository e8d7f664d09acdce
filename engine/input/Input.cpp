/*
 * Keeps one process-wide pair of device snapshots, this frame's and the last one's, and answers
 * the static queries from them. BeginFrame shifts the pair, lets the source update the new one and
 * then settles the claims, so it must run before game code asks anything in a frame. Claims mask
 * only the key and pointer-button queries; Raw, the position, the wheel and the text pass through
 * unmasked.
 */
#include "engine/input/Input.hpp"

namespace Engine {

namespace {

struct Frames {
    InputState now;
    InputState before;
    // Claimed presses, cleared once released.
    bool pointerClaimed = false;
    std::array<bool, static_cast<std::size_t>(Key::Count)> keysClaimed{};
    bool textEntry = false;
};

Frames& State() {
    static Frames frames;
    return frames;
}

std::size_t Index(Key key) {
    return static_cast<std::size_t>(key);
}

}  // namespace

Input::Input(InputSource* source) : m_Source(source) {
    // The state outlives any one Input, so it is wiped here and in the destructor to keep held
    // keys and claims out of the next run.
    State() = Frames{};
}

Input::~Input() {
    State() = Frames{};
}

bool Input::Rumble(float strength, std::uint32_t milliseconds) {
    return m_Source != nullptr && m_Source->Rumble(strength, milliseconds);
}

void Input::BeginFrame(Scene& scene) {
    Frames& frames = State();
    // Copied before Poll changes it. Held keys carry over when the source leaves them alone, while
    // wheel and typed text start from nothing each frame.
    frames.before = frames.now;
    frames.now.wheel = 0.0f;
    frames.now.text.clear();
    if (m_Source != nullptr) {
        m_Source->Poll(frames.now, scene.GetTime());
    }
    // A claim ends the frame after its release, so the release is hidden too.
    if (!frames.before.pointer) {
        // Pressed and claimed in frame 10, released in 12: before is still true in 12, which hides
        // the release, and false in 13, which ends the claim.
        frames.pointerClaimed = false;
    }
    for (std::size_t i = 0; i < frames.keysClaimed.size(); ++i) {
        if (!frames.before.keys[i]) {
            frames.keysClaimed[i] = false;
        }
        // Runs after the expiry above, so a key pressed during text entry stays claimed until
        // released, even if text entry ends first.
        if (frames.textEntry && frames.now.keys[i]) {
            const auto key = static_cast<Key>(i);
            frames.keysClaimed[i] =
                frames.keysClaimed[i] || (key != Key::Enter && key != Key::Escape &&
                                          key != Key::Backspace && key != Key::F1);
        }
    }
}

bool Input::GetKey(Key key) {
    // The range test comes first, as Key::Count itself would index past the arrays.
    return key < Key::Count && !State().keysClaimed[Index(key)] && State().now.keys[Index(key)];
}
bool Input::GetKeyDown(Key key) {
    return GetKey(key) && !State().before.keys[Index(key)];
}
bool Input::GetKeyUp(Key key) {
    return key < Key::Count && !State().keysClaimed[Index(key)] && !State().now.keys[Index(key)] &&
           State().before.keys[Index(key)];
}
bool Input::GetPointer() {
    return !State().pointerClaimed && State().now.pointer;
}
bool Input::GetPointerDown() {
    return GetPointer() && !State().before.pointer;
}
bool Input::GetPointerUp() {
    return !State().pointerClaimed && !State().now.pointer && State().before.pointer;
}
float Input::WheelDelta() {
    return State().now.wheel;
}
const std::string& Input::TextTyped() {
    return State().now.text;
}
const std::string& Input::TextComposition() {
    return State().now.composition;
}
void Input::ClaimPointer() {
    State().pointerClaimed = true;
}
void Input::ClaimKey(Key key) {
    if (key < Key::Count) {
        State().keysClaimed[Index(key)] = true;
    }
}
void Input::SetTextEntry(bool on) {
    State().textEntry = on;
}
bool Input::TextEntry() {
    return State().textEntry;
}
const InputState& Input::Raw() {
    return State().now;
}
glm::vec2 Input::PointerPosition() {
    return State().now.pointerPosition;
}
bool Input::QuitRequested() {
    return State().now.quit;
}
bool Input::InFront() {
    return State().now.inFront;
}

}  // namespace Engine
