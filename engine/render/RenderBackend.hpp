#pragma once

#include <memory>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/render/Image.hpp"
#include "engine/render/RenderFrame.hpp"

namespace Engine {

// What draws a frame: OpenGL in a window, or nothing at all (headless runs, the server, tests of
// scene logic). Main thread only.
class RenderBackend {
  public:
    virtual ~RenderBackend() = default;

    // "gl" or "null".
    virtual std::string_view Name() const = 0;
    // The size of the surface drawn into, in pixels.
    virtual glm::ivec2 SurfaceSize() const = 0;

    // Draw the frame and report what it cost.
    virtual void Render(const RenderFrame& frame, RenderStats& stats) = 0;
    // The pixels of the frame just rendered, before it is shown (rows top to bottom); null when
    // the backend has no pixels.
    virtual std::shared_ptr<Image> ReadPixels() = 0;
    // Show the rendered frame.
    virtual void Present() = 0;
    // Wait until the device has finished the work handed to it (for timing).
    virtual void Finish() {}
    // Whether the pixels are computed by the CPU (Mesa's llvmpipe, say): such a renderer
    // gets the cheap picture by default.
    virtual bool SoftwareRasteriser() const { return false; }
    // Whether it looks at the frames it is given. One that does not (a headless game, where
    // nothing ever shows the picture) is handed none: the renderer gathers nothing for it
    // unless a capture or a screenshot is asked for.
    virtual bool TakesFrames() const { return true; }
};

// What the null backend does with a frame: counts what it would cost (tests of what the
// renderer gathers), or is given none at all (a game with no window, where gathering would be
// work for nobody).
enum class NullFrames { Counted, Skipped };

// Draws nothing.
std::unique_ptr<RenderBackend> CreateNullRenderBackend(glm::ivec2 size = {1280, 720},
                                                       NullFrames frames = NullFrames::Counted);

}  // namespace Engine
