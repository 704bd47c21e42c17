# One library target per source folder: every .cpp directly in DIR is part of it, so adding a
# file needs no CMake edit. A folder without sources yet becomes an INTERFACE target that
# still carries its include path and dependencies. PRECOMPILE CORE or GUI chooses its
# precompiled headers (sparkbench_precompile below).
function(sparkbench_library name dir)
  cmake_parse_arguments(ARG "" "PRECOMPILE" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    if(ARG_PRECOMPILE STREQUAL "GUI")
      sparkbench_precompile(${name} GUI)
    elseif(ARG_PRECOMPILE STREQUAL "CORE")
      sparkbench_precompile(${name})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# Precompiled headers for TARGET: the standard containers and nlohmann/json always, gtkmm's
# common widgets with GUI, GoogleTest with TESTS. Every file of the target sees them as if it
# included them first, so the lists hold only headers whose use is plain and harmless. Each of
# the four kinds is compiled once, by a small target of its own, and every target of that kind
# reuses it: a header costs seconds to compile and about 170 MB of disk (270 MB with gtkmm and
# GoogleTest).
function(sparkbench_precompile target)
  if(NOT SPARKBENCH_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI;TESTS" "" "" ${ARGN})
  set(kind core)
  if(ARG_GUI)
    set(kind gui)
  endif()
  if(ARG_TESTS)
    string(APPEND kind _tests)
  endif()
  set(owner sparkbench_pch_${kind})
  if(NOT TARGET ${owner})
    set(headers <algorithm> <functional> <map> <memory> <optional> <string> <string_view>
      <unordered_map> <utility> <variant> <vector> <nlohmann/json.hpp>)
    set(links nlohmann_json::nlohmann_json)
    if(ARG_GUI)
      list(APPEND headers <glibmm/main.h> <cairomm/context.h> <cairomm/surface.h>
        <gdkmm/pixbuf.h> <gtkmm/box.h> <gtkmm/button.h> <gtkmm/entry.h> <gtkmm/label.h>
        <gtkmm/scrolledwindow.h> <gtkmm/viewport.h> <gtkmm/window.h>)
      list(APPEND links PkgConfig::GTKMM)
    endif()
    if(ARG_TESTS)
      list(APPEND headers <gtest/gtest.h>)
      list(APPEND links GTest::gtest)
    endif()
    set(anchor "${PROJECT_BINARY_DIR}/precompiled/${kind}.cpp")
    file(CONFIGURE OUTPUT "${anchor}" CONTENT "// Compiles the shared precompiled header.\n")
    add_library(${owner} OBJECT "${anchor}")
    target_link_libraries(${owner} PRIVATE ${links})
    target_precompile_headers(${owner} PRIVATE ${headers})
    if(ARG_TESTS)
      sparkbench_test_code(${owner})
    endif()
    sparkbench_pch_for_ccache(${owner})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  sparkbench_pch_for_ccache(${target})
endfunction()

# ccache can serve files built with a precompiled header only in its preprocessor mode when GCC
# names the header in its output.
function(sparkbench_pch_for_ccache target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# A test suite's own code is compiled at -O1 in the optimised builds, which takes about four
# fifths of the time -O2 does; the libraries it tests keep the build's own optimisation.
function(sparkbench_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
endfunction()
