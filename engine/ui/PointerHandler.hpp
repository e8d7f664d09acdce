#pragma once

#include <glm/glm.hpp>

namespace Engine::Ui {

// Where the pointer is, in pixels from the surface's top-left corner, and how far it moved
// since the last event.
struct PointerEvent {
    glm::vec2 position{0.0f};
    glm::vec2 delta{0.0f};
    // Wheel steps for OnScroll.
    float scroll = 0.0f;
};

// The pointer's events, for a component on a UI object. The UI system sends them to the
// topmost graphic under the pointer that blocks it, or to its nearest ancestor with a handler:
// enter and exit as the pointer crosses it, down and up, click when the press is released on
// the object it began on (and did not become a drag), and the drag events to the nearest
// handler that drags.
class PointerHandler {
  public:
    virtual ~PointerHandler() = default;

    virtual void OnPointerEnter(const PointerEvent&) {}
    virtual void OnPointerExit(const PointerEvent&) {}
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    // Whether this handler takes drags (and the wheel); a press that starts a drag is no click.
    virtual bool Drags() const { return false; }
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}
    virtual void OnScroll(const PointerEvent&) {}
};

}  // namespace Engine::Ui
