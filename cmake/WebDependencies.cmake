# The browser build's libraries, under the names the native build finds (cmake/Dependencies.cmake),
# so the folders' own lists stay the same. scripts/web.sh builds the compiled ones from Debian's
# source packages into SKARDEN_WEB_PREFIX; emscripten brings OpenGL ES 3 (WebGL 2), OpenAL and
# the browser's APIs itself.
set(SKARDEN_WEB_PREFIX "" CACHE PATH "Where scripts/web.sh installed the browser build's libraries")
if(NOT SKARDEN_WEB_PREFIX)
  message(FATAL_ERROR "the browser build is made by scripts/web.sh (SKARDEN_WEB_PREFIX is not set)")
endif()
set(web_include ${SKARDEN_WEB_PREFIX}/include)
set(web_lib ${SKARDEN_WEB_PREFIX}/lib)

# Exceptions are part of the game's error handling; emscripten leaves them off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# This compiler's library has coroutines only under std::experimental (engine/core/Coroutine.hpp)
# and warns at every coroutine that a later one will not.
add_compile_options(-Wno-deprecated-experimental-coroutine)

function(skarden_web_library target)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBRARIES;OPTIONS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  if(ARG_INCLUDES)
    target_include_directories(${target} SYSTEM INTERFACE ${ARG_INCLUDES})
  endif()
  if(ARG_LIBRARIES)
    target_link_libraries(${target} INTERFACE ${ARG_LIBRARIES})
  endif()
  if(ARG_OPTIONS)
    target_link_options(${target} INTERFACE ${ARG_OPTIONS})
  endif()
endfunction()

# Header-only libraries: each folder on its own (never all of /usr/include: host C headers).
skarden_web_library(nlohmann_json::nlohmann_json INCLUDES ${web_include})
skarden_web_library(glm::glm INCLUDES ${web_include})
skarden_web_library(PkgConfig::STB INCLUDES ${web_include}/stb)
skarden_web_library(ZLIB::ZLIB INCLUDES ${web_include} LIBRARIES ${web_lib}/libz.a)
# The library was built with HAVE_UNISTD_H, which makes z_off_t 64 bits: its callers must see the
# same, or a call to crc32_combine links to a stub that traps.
set_property(TARGET ZLIB::ZLIB APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS HAVE_UNISTD_H)
skarden_web_library(pugixml::pugixml INCLUDES ${web_include} LIBRARIES ${web_lib}/libpugixml.a)
skarden_web_library(MbedTLS::mbedcrypto INCLUDES ${web_include} LIBRARIES ${web_lib}/libmbedcrypto.a)
add_library(skarden_bullet INTERFACE)
target_include_directories(skarden_bullet SYSTEM INTERFACE ${web_include}/bullet)
target_link_libraries(skarden_bullet INTERFACE ${web_lib}/libbullet.a)
skarden_web_library(SDL2::SDL2 INCLUDES ${web_include}/SDL2 LIBRARIES ${web_lib}/libSDL2.a)
# WebGL 2 with the whole of OpenGL ES 3.0's API.
skarden_web_library(OpenGL::GL OPTIONS -sUSE_WEBGL2=1 -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sFULL_ES3=1)
add_library(skarden_openal INTERFACE)
target_link_libraries(skarden_openal INTERFACE openal)
skarden_web_library(Emscripten::Fetch OPTIONS -sFETCH=1)
skarden_web_library(Emscripten::IndexedDb OPTIONS -lidbfs.js)
# GLEW loads desktop OpenGL's functions; in a browser there is nothing to load.
skarden_web_library(GLEW::GLEW)
