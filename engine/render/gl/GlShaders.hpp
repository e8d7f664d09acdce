#pragma once

#include <string>
#include <string_view>

#include "engine/render/gl/GlRenderBackend.hpp"

namespace Engine::GlShaders {

// The "#version" line and the precision statements a dialect needs.
std::string Preamble(ShaderDialect dialect);

// Lit, instanced meshes with the sun's shadow, local lights, ambient and fog. Compiled once
// for each way of lighting in use, so that a pixel pays only for what lights it: after the
// preamble come MeshDefines' lines. Lit per vertex, the sun, the ambient light and the fog
// are worked out at the corners of each triangle, and a pixel only looks up its shadow and
// adds the local lights.
std::string MeshDefines(ShadowQuality sunShadows, bool localLights, bool perVertexLighting);
extern const std::string_view kMeshVertex;
extern const std::string_view kMeshFragment;
// Depth only, for the shadow map.
extern const std::string_view kDepthVertex;
extern const std::string_view kDepthFragment;
// Camera-facing particle quads.
extern const std::string_view kParticleVertex;
extern const std::string_view kParticleFragment;
// Screen-space sprites and text.
extern const std::string_view kSpriteVertex;
extern const std::string_view kSpriteFragment;

}  // namespace Engine::GlShaders
