# Build conventions shared by every module: warnings, sanitizers and the
# helpers that declare one library per module, its tests and executables.

set(VNT_ROOT ${CMAKE_SOURCE_DIR})

# The compiler cache, when installed. Paths under the checkout are hashed
# relative to the build folder and the build folder itself is not hashed, so a
# clone in another folder (CI's) finds what an earlier build left. In its
# depend mode ccache learns a compile's headers from the dependency file the
# compiler writes for Ninja, so a miss (every compile of a cold cache) is not
# preceded by a run of the preprocessor to hash its output.
find_program(VNT_CCACHE ccache)
if(VNT_CCACHE)
  foreach(language C CXX)
    # The precompiled headers (below) need the sloppiness ccache's manual
    # gives for them: it cannot see which macros a source defines or which
    # time macros it uses behind a precompiled header, and the header, made
    # moments before the compiles that use it, would otherwise be too new for
    # ccache to trust.
    set(CMAKE_${language}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=25G CCACHE_DEPEND=true
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${VNT_CCACHE})
  endforeach()
endif()

# Source paths in objects (__FILE__, debug information) are written relative
# to the tree root. In its depend mode ccache hashes paths relative to the
# tree but runs the compiler with the absolute ones, so without the map a clone
# in another folder would take objects naming the first clone's files: a
# requirement failure there named a path outside its own tree. ccache hashes
# the map without its folder, so clones still share the cache.
add_compile_options(-ffile-prefix-map=${VNT_ROOT}/=)

# mold links the many test programs several times faster than ld.bfd.
find_program(VNT_MOLD mold)
if(VNT_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12.1)
  add_link_options(-fuse-ld=mold)
  # Each loadable segment starts on a page of its own. Without it mold 1.10
  # may begin the range it makes read-only after relocation (GNU_RELRO) a
  # few bytes before the first writable segment, in a page nothing maps:
  # such a program does not start ("cannot apply additional memory
  # protection after relocation"), which came and went with the layout of
  # whatever was linked (one program in 395 did it).
  add_link_options(-Wl,-z,separate-loadable-segments)
endif()

# Static libraries are thin archives: each names its objects in the build
# folder instead of holding a second copy of them (the checked build's
# objects alone are some 1.5 GB).
foreach(language C CXX)
  set(CMAKE_${language}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${language}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

set(VNT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wformat=2
    -Wimplicit-fallthrough -Wno-missing-field-initializers)
# g++ 12 reports -Wrestrict inside std::string's own copies at -O2 and above
# (a false positive of that release); optimized builds would otherwise stop.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VNT_WARNINGS -Wno-restrict)
endif()
if(VNT_WERROR)
  list(APPEND VNT_WARNINGS -Werror)
endif()

# g++ collects its garbage each time its heap has grown by a third past 128
# MB; the heavy units of the checked build spent up to a sixth of their
# compile in those collections. Collecting later costs a few hundred MB per
# compile and changes nothing in what is compiled.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
endif()

if(VNT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The checked build's programs stay position-independent. Position-
  # dependent ones would carry no dynamic relocation for each pointer of
  # their instrumented data, but mold 1.10 fails them two ways: it may begin
  # the range to protect after relocation in an unmapped page (the program
  # then does not start), and with that protection turned off it spun
  # forever on some links, depending only on the link's layout.
  # Line tables are all a sanitizer's reports need; full debug information
  # would double the time spent compiling and linking the checked build.
  add_compile_options(-g1)
endif()

# Include roots: "Sharewell/..." for the portable library, "Windows/...",
# "Database/..." and "Store/..." for the rest of Shared, and the tree root
# for "Platform/..." and the deliverables.
set(VNT_INCLUDE_DIRS ${VNT_ROOT}/Shared/Portable ${VNT_ROOT}/Shared ${VNT_ROOT})

# Unity builds: the .cpp files of a target compile in batches of
# VNT_UNITY_BATCH, each batch one translation unit that includes its files, so
# the headers they share are read, and the inline functions and templates they
# share are compiled, once per batch instead of once per file. The batch files
# include their sources by path from the tree root (never by absolute path),
# so that a clone in another folder still finds them in the compiler cache.
#
# The files of one batch share one scope: two helpers of one name in
# anonymous namespaces, two static functions or constants of one name, a
# macro or a using-directive of one file meet the next file of the batch. The
# compiler then reports a redefinition or an ambiguity "In file included from
# .../unity/NAME_N.cpp"; rename the helper (or give it a name that says whose
# it is), or, where a file cannot share, give the target NO_UNITY
# (cmake/README.md, "Unity builds").
option(VNT_UNITY "Compile each target's sources in batches (unity build)" ON)
set(VNT_UNITY_BATCH 40 CACHE STRING "Source files per unity batch")

# Precompiled headers: every C++ source of the tree is compiled with the
# standard library's headers (and a test's with GoogleTest's) already read, from
# one precompiled header made once per build folder (vnt_precompiled_headers,
# at the end of the top CMakeLists.txt). Reading those headers was half the
# time of a test's compile and a fifth of a heavy unity batch's in the checked
# build. Only unoptimised builds use them: with -O3, g++ 12 warned
# (-Wstringop-overflow) in a source that compiles clean without one, and
# compiled it no faster. A build with VNT_UNITY off compiles without them, as
# it checks that each file includes what it uses.
#
# A precompiled header serves only compiles with its settings: every source
# of such a build is therefore position-independent code (executables are
# still linked as position-independent executables) and compiled for threads
# (-pthread), as the Qt and Boost targets were already.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Debug" AND VNT_UNITY)
  set(vnt_pch_default ON)
else()
  set(vnt_pch_default OFF)
endif()
option(VNT_PCH "Compile with precompiled standard library and GoogleTest headers" ${vnt_pch_default})
if(VNT_PCH)
  add_compile_options(-fPIC -pthread)
endif()
set(VNT_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <condition_variable> <cstddef> <cstdint> <cstdio>
    <cstdlib> <cstring> <deque> <exception> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex>
    <optional> <random> <set> <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map> <utility>
    <vector>)

# vnt_unity_sources(OUT_VAR NAME files...): the files of target NAME with its
# .cpp files of the tree replaced by batch files; other files (generated ones,
# C files, headers, Qt sources moc reads, X11 users, files whose property
# SKIP_UNITY_BUILD_INCLUSION is set) are kept as they are. A batch of one file
# stays that file.
function(vnt_unity_sources out_var name)
  if(NOT VNT_UNITY OR VNT_UNITY_BATCH LESS 2)
    set(${out_var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(kept)
  set(batchable)
  foreach(source IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX VNT_ROOT "${path}" NORMALIZE in_tree)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build)
    get_source_file_property(generated ${source} GENERATED)
    get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(source MATCHES "\\.cpp$" AND EXISTS ${path} AND NOT alone)
      # Compiled alone: a file with a Q_OBJECT class or a moc include (Qt's
      # meta-object compiler reads only the target's own sources), and one
      # that includes X11's headers (their macros None, Success, Bool... would
      # meet the names of the other files).
      file(STRINGS ${path} alone REGEX "Q_OBJECT|Q_GADGET|\\.moc\"|^#include <X11/" LIMIT_COUNT 1)
    endif()
    if(source MATCHES "\\.cpp$" AND NOT source MATCHES "\\$<" AND in_tree AND NOT in_build
       AND NOT generated AND NOT alone)
      file(RELATIVE_PATH relative ${VNT_ROOT} ${path})
      list(APPEND batchable ${relative})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  # As many batches as the size asks for, their files shared out evenly.
  list(LENGTH batchable count)
  if(count EQUAL 0)
    set(${out_var} ${kept} PARENT_SCOPE)
    return()
  endif()
  math(EXPR batches "(${count} + ${VNT_UNITY_BATCH} - 1) / ${VNT_UNITY_BATCH}")
  set(start 0)
  foreach(index RANGE 1 ${batches})
    math(EXPR end "${count} * ${index} / ${batches}")
    math(EXPR size "${end} - ${start}")
    list(SUBLIST batchable ${start} ${size} batch)
    set(start ${end})
    if(size EQUAL 1)
      list(APPEND kept ${VNT_ROOT}/${batch})
      continue()
    endif()
    set(text "// Made by cmake/Project.cmake: sources of ${name} compiled as one unit (unity\n")
    string(APPEND text "// build; NO_UNITY in the target's CMakeLists.txt turns it off).\n")
    foreach(relative IN LISTS batch)
      string(APPEND text "#include \"${relative}\"\n")
    endforeach()
    set(batch_file ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${index}.cpp)
    file(CONFIGURE OUTPUT ${batch_file} CONTENT "${text}" @ONLY)
    # g++ takes the included sources for headers and would warn about every
    # test fixture in an anonymous namespace.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set_source_files_properties(${batch_file} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
    list(APPEND kept ${batch_file})
  endforeach()
  set(${out_var} ${kept} PARENT_SCOPE)
endfunction()

# The sources a vnt_* helper compiles: batched unless the call says NO_UNITY.
macro(_vnt_sources name)
  if(NOT ARG_NO_UNITY)
    vnt_unity_sources(ARG_SOURCES ${name} ${ARG_SOURCES})
  endif()
endmacro()

# vnt_library(NAME SOURCES files... DEPS targets... [NO_UNITY])
function(vnt_library name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "SOURCES;DEPS" ${ARGN})
  _vnt_sources(${name})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${VNT_INCLUDE_DIRS})
  target_compile_options(${name} PRIVATE ${VNT_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vnt_executable(NAME SOURCES files... DEPS targets... [NO_UNITY])
function(vnt_executable name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "SOURCES;DEPS" ${ARGN})
  _vnt_sources(${name})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${VNT_INCLUDE_DIRS})
  target_compile_options(${name} PRIVATE ${VNT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# vnt_test(NAME SOURCES files... DEPS targets... [NO_UNITY]): one GoogleTest binary
# whose suites CTest runs one by one, each in a process of its own. With
# VNT_TESTS off the target is still declared (other lists may name it) but
# left out of the default build.
function(vnt_test name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "SOURCES;DEPS" ${ARGN})
  _vnt_sources(${name})
  if(VNT_TESTS)
    add_executable(${name} ${ARG_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PRIVATE ${VNT_INCLUDE_DIRS})
  target_compile_options(${name} PRIVATE ${VNT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_property(TARGET ${name} PROPERTY VNT_TEST_CODE ON)  # may link any deliverable (cmake/Layers.cmake)
  if(NOT VNT_TESTS)
    return()
  endif()
  # One CTest test per suite (cmake/GTestSuites.cmake), written when the
  # program is linked and read by CTest through the include file.
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D TEST_NAME=${name}
            -D CTEST_FILE=${suites_file} -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
            -D BINARY_DIR=${CMAKE_BINARY_DIR} -P ${VNT_ROOT}/cmake/GTestSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE ${include_file}
    "if(EXISTS \"${suites_file}\")\n  include(\"${suites_file}\")\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# vnt_benchmark(NAME SOURCES files... DEPS targets... [NO_UNITY]): built, not run by CTest.
function(vnt_benchmark name)
  if(NOT VNT_BENCHMARKS)
    return()
  endif()
  find_package(benchmark REQUIRED)
  cmake_parse_arguments(ARG "NO_UNITY" "" "SOURCES;DEPS" ${ARGN})
  _vnt_sources(${name})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${VNT_INCLUDE_DIRS})
  target_compile_options(${name} PRIVATE ${VNT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_property(TARGET ${name} PROPERTY VNT_TEST_CODE ON)
endfunction()

# vnt_build_paths(TEST DEFINITION TARGET [DEFINITION TARGET ...]): defines each
# DEFINITION in TEST as the path of TARGET's file, a const char* found at run
# time from the build folder (Sharewell/TestSupport/BuildPath.h); TEST then
# depends on TARGET. An absolute path in a definition would make every clone of
# the checkout compile the test afresh.
function(vnt_build_paths test)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs definition target)
    target_compile_definitions(${test} PRIVATE
      "${definition}=test_support::BuildPath(\"$<PATH:RELATIVE_PATH,$<TARGET_FILE:${target}>,${CMAKE_BINARY_DIR}>\")")
    target_link_libraries(${test} PRIVATE sharewell_test_support)
    add_dependencies(${test} ${target})
  endwhile()
endfunction()

# Fuzz targets. Each is a source defining LLVMFuzzerTestOneInput; its seed
# corpus is the folder Fuzz/corpus/NAME beside the call and the inputs a
# campaign found failing are kept in Fuzz/reproducers/NAME. Where tests are
# built it links with our replay main and CTest runs it over both folders
# (NAME/replay); with VNT_FUZZ (clang only) it links with libFuzzer for the
# campaigns scripts/fuzz runs, which reads the targets from
# fuzz-targets.txt in the build folder. `vnt_fuzz_targets` builds them all.
if(VNT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VNT_FUZZ needs clang (libFuzzer); configure with CXX=clang++-16")
  endif()
  # Coverage for libFuzzer in every library the targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
add_custom_target(vnt_fuzz_targets)
set_property(GLOBAL PROPERTY VNT_FUZZ_MANIFEST "")

# vnt_fuzz_target(NAME SOURCES files... DEPS targets... [DICTIONARY file])
function(vnt_fuzz_target name)
  cmake_parse_arguments(ARG "" "DICTIONARY" "SOURCES;DEPS" ${ARGN})
  if(NOT VNT_FUZZ AND NOT VNT_TESTS)
    return()
  endif()
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/corpus/${name})
  set(reproducers ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/reproducers/${name})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${VNT_INCLUDE_DIRS})
  target_compile_options(${name} PRIVATE ${VNT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(TARGET ${name} PROPERTY VNT_TEST_CODE ON)
  add_dependencies(vnt_fuzz_targets ${name})
  if(VNT_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(dictionary "")
    if(ARG_DICTIONARY)
      set(dictionary ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DICTIONARY})
    endif()
    set_property(GLOBAL APPEND PROPERTY VNT_FUZZ_MANIFEST
      "${name}|$<TARGET_FILE:${name}>|${corpus}|${reproducers}|${dictionary}")
  else()
    target_link_libraries(${name} PRIVATE sharewell_fuzz_replay)
    add_test(NAME ${name}/replay COMMAND ${name} ${corpus} ${reproducers})
  endif()
endfunction()

# Writes the targets for scripts/fuzz, one a line:
# NAME|PROGRAM|CORPUS|REPRODUCERS|DICTIONARY.
function(vnt_write_fuzz_manifest)
  get_property(lines GLOBAL PROPERTY VNT_FUZZ_MANIFEST)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}\n")
endfunction()

# vnt_precompiled_headers(): gives every C++ target of the tree the
# precompiled header it compiles with (VNT_PCH): a target that links
# GoogleTest the test one (VNT_PCH_HEADERS and gtest.h), any other the base
# one. Each header is made once, by a target of its own that compiles one
# empty source. Called once every folder is added.
function(vnt_precompiled_headers)
  if(NOT VNT_PCH)
    return()
  endif()
  set(empty ${CMAKE_BINARY_DIR}/pch/Empty.cpp)
  file(CONFIGURE OUTPUT ${empty} CONTENT "// The source the precompiled headers' targets compile (cmake/Project.cmake).\n")
  add_library(vnt_pch_base OBJECT ${empty})
  target_precompile_headers(vnt_pch_base PRIVATE ${VNT_PCH_HEADERS})
  add_library(vnt_pch_test OBJECT ${empty})
  target_link_libraries(vnt_pch_test PRIVATE GTest::gtest)
  target_precompile_headers(vnt_pch_test PRIVATE ${VNT_PCH_HEADERS} <gtest/gtest.h>)
  foreach(host vnt_pch_base vnt_pch_test)
    target_compile_options(${host} PRIVATE ${VNT_WARNINGS})
  endforeach()
  vnt_layer_targets("${VNT_ROOT}" targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "^vnt_pch_")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(links MATCHES "(^|;)GTest::")
      target_precompile_headers(${target} REUSE_FROM vnt_pch_test)
    else()
      target_precompile_headers(${target} REUSE_FROM vnt_pch_base)
    endif()
  endforeach()
endfunction()
