#pragma once

#include <memory>
#include <string>

#include "engine/render/RenderBackend.hpp"
#include "engine/render/RenderSurface.hpp"

namespace Engine {

// Which GLSL the shaders are compiled as: desktop OpenGL 3.3 core, or OpenGL ES 3.0 / WebGL 2.
// Only the first lines differ; the shader bodies are shared.
enum class ShaderDialect { Glsl330Core, GlslEs300 };

// The context the backend asks for and the shaders' dialect where it is built: OpenGL 3.3
// core on desktops, OpenGL ES 3.0 (WebGL 2) in a browser.
struct GlContextVersion {
    int major;
    int minor;
    bool es;
};
#if defined(__EMSCRIPTEN__)
inline constexpr GlContextVersion kGlContextVersion{3, 0, true};
inline constexpr ShaderDialect kGlShaderDialect = ShaderDialect::GlslEs300;
#else
inline constexpr GlContextVersion kGlContextVersion{3, 3, false};
inline constexpr ShaderDialect kGlShaderDialect = ShaderDialect::Glsl330Core;
#endif

struct GlRenderOptions {
    ShaderDialect dialect = kGlShaderDialect;
};

// The OpenGL 3.3 core backend, drawing into the surface whose context is current. Loads the GL
// functions (GLEW) and checks the version; null with a message naming what is missing when the
// context is older than 3.3 or a shader does not build. The surface must outlive the backend.
std::unique_ptr<RenderBackend> CreateGlRenderBackend(RenderSurface& surface, std::string& error,
                                                     const GlRenderOptions& options = {});

}  // namespace Engine
