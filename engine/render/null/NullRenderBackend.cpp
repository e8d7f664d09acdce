/*
 * Answers the renderer interface without drawing anything. Render walks the camera passes and then
 * the sprite runs, adding to the counters the caller hands in without resetting them; reading
 * pixels yields null and presenting does nothing. The surface size stays as given at creation.
 */
#include "engine/render/RenderBackend.hpp"

namespace Engine {

namespace {

class NullRenderBackend final : public RenderBackend {
  public:
    NullRenderBackend(glm::ivec2 size, NullFrames frames) : m_Size(size), m_Frames(frames) {}

    std::string_view Name() const override { return "null"; }
    glm::ivec2 SurfaceSize() const override { return m_Size; }

    // The calls an OpenGL backend would make for the same frame, so headless runs report
    // comparable numbers.
    void Render(const RenderFrame& frame, RenderStats& stats) override {
        for (const CameraPass& pass : frame.passes) {
            // Each shadow caster counts once more for the shadow map. With sun shadows, 3 opaque
            // batches (2 of them casting), 1 transparent batch and some plain particles give 2 + 4
            // + 1 = 7 calls.
            if (frame.SunShadows()) {
                for (const MeshBatch& batch : pass.opaque) {
                    stats.drawCalls += batch.castShadows ? 1 : 0;
                }
            }
            stats.drawCalls += static_cast<int>(pass.opaque.size() + pass.transparent.size());
            stats.drawCalls += pass.particles.empty() ? 0 : 1;
            stats.drawCalls += pass.additiveParticles.empty() ? 0 : 1;
            stats.instances += pass.instances.size();
            stats.particles += pass.particles.size() + pass.additiveParticles.size();
        }
        stats.drawCalls += static_cast<int>(frame.spriteRuns.size());
    }
    std::shared_ptr<Image> ReadPixels() override { return nullptr; }
    void Present() override {}
    bool TakesFrames() const override { return m_Frames == NullFrames::Counted; }

  private:
    glm::ivec2 m_Size;
    NullFrames m_Frames;
};

}  // namespace

std::unique_ptr<RenderBackend> CreateNullRenderBackend(glm::ivec2 size, NullFrames frames) {
    return std::make_unique<NullRenderBackend>(size, frames);
}

}  // namespace Engine
