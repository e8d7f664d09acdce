#pragma once

// OpenGL's functions for the backend: OpenGL 3.3 core loaded through GLEW on desktops; in a
// browser, OpenGL ES 3.0 over WebGL 2, linked directly. The backend keeps to what both share.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <GL/glew.h>
#endif

#include <string>

namespace Engine::GlApi {

// Make the functions of the current context callable; false with the reason otherwise.
bool LoadFunctions(std::string& error);

}  // namespace Engine::GlApi
