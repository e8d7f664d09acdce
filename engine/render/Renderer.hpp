#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Font.hpp"
#include "engine/render/RenderBackend.hpp"
#include "engine/render/RenderFrame.hpp"
#include "engine/render/SpriteBatch.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine {

class Camera;
class Light;
class MeshRenderer;
class RenderSettings;

// A scene system that adds screen-space sprites at the start of every drawing step, once the
// frame's logic has run (the user interface): the renderer asks the scene's first one. Sprites
// queued earlier in the frame lie below.
class SpriteLayer {
  public:
    virtual ~SpriteLayer() = default;
    virtual void DrawSprites(SpriteBatch& batch, glm::ivec2 surfaceSize) = 0;
    // In place of DrawSprites when the frame goes to no picture: bring up to date what the
    // sprites would have shown, without painting them.
    virtual void SkipSprites(glm::ivec2 surfaceSize) { (void)surfaceSize; }
};

// The scene's drawing service. In its drawing step it gathers the enabled cameras, lights,
// mesh renderers and particle systems into a RenderFrame — culled to each camera's view,
// batched by mesh and texture, transparent things and particles sorted back to front — adds
// the sprites and texts queued during the frame, and hands it to its backend (OpenGL, or the
// null backend that draws nothing).
//   Renderer::Of(scene).SetBackend(CreateGlRenderBackend(window, error));
class Renderer final : public SceneSystem {
  public:
    SystemOrder Order() const override { return SystemOrder::Renderer; }
    // Debug text is drawn this many pixels high.
    static constexpr float kDebugTextHeight = 18.0f;

    // Null: the null backend.
    explicit Renderer(std::unique_ptr<RenderBackend> backend = nullptr);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The scene's renderer, added with the null backend when it has none yet.
    static Renderer& Of(Scene& scene);

    // Backend.
    void SetBackend(std::unique_ptr<RenderBackend> backend);
    RenderBackend& Backend() { return *m_Backend; }
    // What the picture may cost: anti-aliasing, how the sun's shadows are drawn (lights
    // choose whether they cast any), the shadow map's size and the render scale.
    void SetQuality(const RenderQuality& quality);
    const RenderQuality& Quality() const { return m_Quality; }

    // Screen-space drawing for this frame only (queued until the drawing step, then cleared).
    // Positions are pixels from the top-left corner.
    SpriteBatch& Sprites() { return m_Sprites; }

    // A line of plain text in the debug font, white on a dark shadow.
    void DrawDebugText(float x, float y, std::string_view text,
                       const glm::vec4& color = glm::vec4(1.0f));
    // The font of debug text (the default font, loaded when first used).
    Font& DebugFont();

    // Keep the pixels of the next drawn frame (TakeCapture returns them afterwards; null when
    // the backend has no pixels).
    void CaptureNextFrame() { m_CaptureRequested = true; }
    std::shared_ptr<Image> TakeCapture() { return std::move(m_Capture); }
    // Write the next drawn frame as a PNG file; the outcome is logged, naming the file.
    void RequestScreenshot(std::filesystem::path file);
    // The next frame is gathered but not drawn: for frames nobody would see, such as the
    // several a browser page steps between two of its own.
    void SkipNextDraw() { m_SkipDraw = true; }

    // What the last frame cost.
    const RenderStats& LastStats() const { return m_Stats; }
    // The frame last drawn (or built).
    const RenderFrame& LastFrame() const { return m_Frame; }

    // Gather the scene into the frame for a surface of the given size (the drawing step's
    // first half, public so tests can look at it).
    const RenderFrame& BuildFrame(Scene& scene, glm::ivec2 size);

    void Draw(Scene& scene) override;

    // The cameras, in the order they were enabled (for Camera::Main()).
    const std::vector<Camera*>& Cameras() const { return m_Cameras; }

  private:
    friend class Camera;
    friend class Light;
    friend class MeshRenderer;
    friend class RenderSettings;

    struct Bucket;

    template <class T>
    static void Remove(std::vector<T*>& list, T* item) {
        std::erase(list, item);
    }
    void AddMesh(MeshRenderer& mesh);
    void RemoveMesh(MeshRenderer& mesh);
    void BuildLights(const glm::vec3& viewer);
    void BuildPass(Scene& scene, const Camera& camera, float aspect, CameraPass& pass);
    void GatherMeshes(CameraPass& pass);
    void GatherParticles(Scene& scene, CameraPass& pass);
    glm::mat4 ShadowMatrix(const Camera& camera, const CameraPass& pass, float aspect) const;
    void FinishCapture();

    std::unique_ptr<RenderBackend> m_Backend;
    RenderQuality m_Quality;
    std::vector<Camera*> m_Cameras;
    std::vector<Light*> m_Lights;
    std::vector<MeshRenderer*> m_Meshes;
    std::vector<RenderSettings*> m_Settings;
    RenderFrame m_Frame;
    RenderStats m_Stats;
    SpriteBatch m_Sprites;
    std::unique_ptr<Font> m_DebugFont;
    // Per-frame scratch kept for its capacity.
    std::vector<Bucket> m_Buckets;
    std::vector<std::pair<float, const MeshRenderer*>> m_Transparent;
    std::vector<std::pair<float, ParticleInstance>> m_Particles;
    std::vector<const Camera*> m_SortedCameras;
    std::vector<std::pair<float, LocalLight>> m_LocalLights;
    bool m_CaptureRequested = false;
    bool m_SkipDraw = false;
    // Whether a frame has been shown yet (the start-up timeline marks the first).
    bool m_Shown = false;
    std::shared_ptr<Image> m_Capture;
    std::vector<std::filesystem::path> m_Screenshots;
};

}  // namespace Engine
