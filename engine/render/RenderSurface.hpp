#pragma once

#include <glm/glm.hpp>

namespace Engine {

// Where an OpenGL backend draws: a window (or a hidden one) whose context is current.
class RenderSurface {
  public:
    virtual ~RenderSurface() = default;
    // Pixels of the default framebuffer (larger than the window's size on high-DPI screens).
    virtual glm::ivec2 DrawableSize() const = 0;
    virtual void SwapBuffers() = 0;
};

}  // namespace Engine
