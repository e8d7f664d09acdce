#include "engine/input/Input.hpp"

namespace Engine {

namespace {

struct Frames {
    InputState now;
    InputState before;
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
    State() = Frames{};
}

Input::~Input() {
    State() = Frames{};
}

void Input::BeginFrame(Scene& scene) {
    Frames& frames = State();
    frames.before = frames.now;
    if (m_Source != nullptr) {
        m_Source->Poll(frames.now, scene.GetTime());
    }
}

bool Input::GetKey(Key key) {
    return key < Key::Count && State().now.keys[Index(key)];
}
bool Input::GetKeyDown(Key key) {
    return key < Key::Count && State().now.keys[Index(key)] && !State().before.keys[Index(key)];
}
bool Input::GetKeyUp(Key key) {
    return key < Key::Count && !State().now.keys[Index(key)] && State().before.keys[Index(key)];
}
bool Input::GetPointer() {
    return State().now.pointer;
}
bool Input::GetPointerDown() {
    return State().now.pointer && !State().before.pointer;
}
bool Input::GetPointerUp() {
    return !State().now.pointer && State().before.pointer;
}
glm::vec2 Input::PointerPosition() {
    return State().now.pointerPosition;
}
bool Input::QuitRequested() {
    return State().now.quit;
}

}  // namespace Engine
