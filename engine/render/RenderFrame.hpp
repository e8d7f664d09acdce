#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Image.hpp"
#include "engine/render/Mesh.hpp"

namespace Engine {

// Everything one frame draws, as plain data: the scene side (Renderer) fills it from the
// components, a backend draws it. Texture pointers stay valid until the backend returns.

// How the sun's shadows are drawn: not at all, with hard edges (one lookup a pixel) or with
// soft edges (filtered lookups).
enum class ShadowQuality : int { Off = 0, Hard = 1, Soft = 2 };

// What the picture may cost. The window chooses it from the run settings and the renderer it
// found (a software rasteriser gets the cheap end).
struct RenderQuality {
    // Samples per pixel for anti-aliasing: 0 (off), 2, 4 or 8.
    int antiAliasing = 0;
    ShadowQuality shadows = ShadowQuality::Soft;
    // Texels along each side of the sun's shadow map.
    int shadowMapSize = 2048;
    // The scene is drawn at this fraction of the surface's size and scaled up to it; sprites
    // and text are drawn at the full size.
    float renderScale = 1.0f;
    // Light the scene at the corners of its triangles rather than at every pixel: the same
    // picture for flat faces, a cheaper one for a renderer whose pixels cost (shadows and
    // local lights stay exact).
    bool perVertexLighting = false;
    // How finely round shapes are divided into triangles.
    MeshDetail meshDetail = MeshDetail::Full;

    bool operator==(const RenderQuality&) const = default;
};

// Scene-wide lighting values.
struct LightingEnvironment {
    glm::vec4 ambient{0.38f, 0.40f, 0.46f, 1.0f};
    bool fog = false;
    glm::vec4 fogColor{0.52f, 0.73f, 0.92f, 1.0f};
    float fogStart = 60.0f;
    float fogEnd = 400.0f;
    // How far from the camera the sun's shadow map reaches.
    float shadowDistance = 60.0f;
};

// One drawn copy of a mesh.
struct MeshInstance {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec4 emission{0.0f};
};

// Instances [first, first + count) of a pass share a mesh and a texture: one draw call.
struct MeshBatch {
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    // Null: untextured (the colour alone).
    const Image* texture = nullptr;
    bool castShadows = true;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct ParticleInstance {
    glm::vec3 position{0.0f};
    float size = 1.0f;
    glm::vec4 color{1.0f};
};

struct SunLight {
    bool enabled = false;
    // The way the light travels, normalised.
    glm::vec3 direction{0.0f, -1.0f, 0.0f};
    // Colour × intensity.
    glm::vec3 color{0.0f};
    bool shadows = false;
};

struct LocalLight {
    glm::vec3 position{0.0f};
    float range = 10.0f;
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    // Cosines of the half-angles where a spot's cone starts to fade and where it ends; a point
    // light has -1 for both.
    float cosOuter = -1.0f;
    glm::vec3 color{0.0f};
    float cosInner = -1.0f;
};

// What one camera sees.
struct CameraPass {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 position{0.0f};
    // The camera's right and up in world space, for billboards.
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    // Colour cleared to first (only the first pass clears colour).
    bool clearColor = true;
    glm::vec4 clearColorValue{0.0f, 0.0f, 0.0f, 1.0f};
    // World → shadow-map clip space of the sun, for this camera's shadow area.
    glm::mat4 shadowMatrix{1.0f};
    std::vector<MeshInstance> instances;
    std::vector<MeshBatch> opaque;
    // Back to front.
    std::vector<MeshBatch> transparent;
    // Back to front.
    std::vector<ParticleInstance> particles;
    // Particles that add their light, drawn after the others in any order.
    std::vector<ParticleInstance> additiveParticles;
};

// A screen-space vertex in pixels, origin at the top-left corner, y down.
struct SpriteVertex {
    glm::vec2 position{0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};
};

// Sprite vertices [first, first + count) share a texture (null: plain colour); triangles, 6
// vertices per quad.
struct SpriteRun {
    const Image* texture = nullptr;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct RenderFrame {
    glm::ivec2 size{0};
    LightingEnvironment environment;
    SunLight sun;
    std::vector<LocalLight> lights;
    RenderQuality quality;
    std::vector<CameraPass> passes;
    std::vector<SpriteVertex> spriteVertices;
    std::vector<SpriteRun> spriteRuns;

    // Whether the sun's shadow map is drawn and used.
    bool SunShadows() const {
        return sun.enabled && sun.shadows && quality.shadows != ShadowQuality::Off;
    }
};

// What the last frame cost the backend.
struct RenderStats {
    int drawCalls = 0;
    std::size_t instances = 0;
    std::size_t particles = 0;
    // Instances left out because they were outside a camera's view.
    std::size_t culled = 0;
};

}  // namespace Engine
