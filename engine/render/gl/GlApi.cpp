#include "engine/render/gl/GlApi.hpp"

namespace Engine::GlApi {

#if defined(__EMSCRIPTEN__)

bool LoadFunctions(std::string&) {
    return true;
}

#else

bool LoadFunctions(std::string& error) {
    glewExperimental = GL_TRUE;
    GLenum status = glewInit();
    // Without a GLX display (an EGL or offscreen context) GLEW reports an error although the
    // functions it loaded work; the version check after it is what decides.
    if (status != GLEW_OK && status != GLEW_ERROR_NO_GLX_DISPLAY) {
        error = std::string("cannot load the OpenGL functions: ") +
                reinterpret_cast<const char*>(glewGetErrorString(status));
        return false;
    }
    if (glCreateShader == nullptr || glDrawElementsInstanced == nullptr) {
        error = "cannot load the OpenGL functions: no OpenGL context is current";
        return false;
    }
    // GLEW's probing in a core context leaves an error behind.
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

#endif

}  // namespace Engine::GlApi
