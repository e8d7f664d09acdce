# Build conventions shared by every folder.

add_library(skarden_warnings INTERFACE)
target_compile_options(skarden_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wconversion -Wsign-conversion -Wdouble-promotion
  -Wformat=2 -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 at -O3 reports -Wrestrict inside libstdc++'s own std::string concatenation
  # ("x" + text) where nothing overlaps: a false positive of its optimiser, on every such line.
  target_compile_options(skarden_warnings INTERFACE -Wno-restrict)
endif()
# Warnings stop the project's own CI build; a user's build never fails on a new compiler's
# new warning.
if(SKARDEN_WERROR)
  target_compile_options(skarden_warnings INTERFACE -Werror)
endif()

if(SKARDEN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# skarden_library(NAME [DEPS libs...] [PRIVATE_DEPS libs...] [SUBDIRS dirs...])
# Builds every .cpp of the calling folder (and of the listed sub-folders) into one static library.
# Headers are included by their path from the repository root: "engine/scene/SceneObject.hpp".
function(skarden_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SUBDIRS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(sub ${ARG_SUBDIRS})
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
  endforeach()
  set(sources)
  foreach(dir ${dirs})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.hpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS} skarden_warnings)
endfunction()

# skarden_program(NAME SOURCES... DEPS libs...)
function(skarden_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} skarden_warnings)
endfunction()

# skarden_tests(NAME DEPS libs...)
# One test program of every *Test.cpp in the calling folder; each GoogleTest case is a CTest test.
function(skarden_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  add_executable(test_${name} ${sources} ${ARG_EXTRA_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock skarden_test_main skarden_warnings)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST)
endfunction()

# skarden_benchmark(NAME SOURCES... DEPS libs...)
function(skarden_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark skarden_warnings)
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
