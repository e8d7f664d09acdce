/*
 * In a browser build this calls the page's skardenPersist hook if one is defined; elsewhere it
 * does nothing.
 */
#include "engine/platform/Persist.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

namespace Engine::Files {

void Persist() {
#if defined(__EMSCRIPTEN__)
    EM_ASM({
        if (Module.skardenPersist)
            Module.skardenPersist();
    });
#endif
}

}  // namespace Engine::Files
