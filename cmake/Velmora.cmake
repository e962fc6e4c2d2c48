# Shared build helpers: one static library per folder, one test program per folder.

set(VELMORA_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)
# Locals that hide locals; clang (the fuzz preset) spells it its own way.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND VELMORA_WARNINGS -Wshadow-uncaptured-local)
else()
  list(APPEND VELMORA_WARNINGS -Wshadow=local)
endif()
# GCC 12 at -O3 reports overlapping copies inside libstdc++'s own string concatenation where
# there are none (a known false positive of its inlining); the optimised build keeps the rest.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
  list(APPEND VELMORA_WARNINGS -Wno-restrict)
endif()
if(VELMORA_WERROR)
  list(APPEND VELMORA_WARNINGS -Werror)
endif()

if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # What the address sanitizer's interface is asked for, by either compiler (clang 14 does not
  # define __SANITIZE_ADDRESS__).
  add_compile_definitions(VL_ASAN=1)
endif()

# Fuzzing instruments every library for coverage; only the fuzz programs link libFuzzer itself.
if(VELMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELMORA_FUZZ needs clang (the fuzz preset chooses it)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Debug and sanitizer builds move a relocatable block on every resize.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_definitions(VL_DEBUG_MOVING_HANDLES=1)
endif()

# ---- Build speed ----
# A clean build on two cores must stay short (CI): the standard and GoogleTest headers are
# precompiled once and shared, the asan preset compiles each target in unity batches
# (CMAKE_UNITY_BUILD, eight sources a batch) and lld links.

# Precompiled headers: with clang they take away most of the time a file spends parsing the
# standard library and GoogleTest (GCC's gain nothing here). The libraries share one and the test
# programs another, each built once by a donor target (REUSE_FROM).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(vl_pch_default ON)
else()
  set(vl_pch_default OFF)
endif()
option(VELMORA_PCH "Share precompiled standard and GoogleTest headers between targets" ${vl_pch_default})
set(VL_PCH_LIBRARY_HEADERS <algorithm> <cmath> <cstdint> <cstdio> <cstring> <functional> <map> <memory> <new>
  <string> <string_view> <utility> <vector>)
set(VL_PCH_TEST_HEADERS ${VL_PCH_LIBRARY_HEADERS} <filesystem> <fstream> <random> <sstream>
  <gtest/gtest.h> <gmock/gmock.h>)

# vl_precompiled(<target> LIBRARY|TEST): <target> uses the shared precompiled header of its kind.
function(vl_precompiled target kind)
  if(NOT VELMORA_PCH)
    return()
  endif()
  set(donor vl_pch_${kind})
  if(NOT TARGET ${donor})
    set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
    # Written only when its text changes: a fresh time stamp at every configure would rebuild it.
    file(CONFIGURE OUTPUT ${source}
      CONTENT "// The donor of the shared precompiled header; it compiles nothing else.\n")
    add_library(${donor} OBJECT ${source})
    target_compile_options(${donor} PRIVATE ${VELMORA_WARNINGS})
    target_precompile_headers(${donor} PRIVATE ${VL_PCH_${kind}_HEADERS})
    if(kind STREQUAL "TEST")
      target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()

# Unity batches: the sources SeparateSources.cmake names define file-local names that others of
# their target define too, so they are compiled on their own.
include(${CMAKE_CURRENT_LIST_DIR}/SeparateSources.cmake)
# GCC takes a unity batch's sources for headers and warns of every test fixture in an anonymous
# namespace.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VELMORA_WARNINGS -Wno-subobject-linkage)
endif()

# vl_separate(<sources>...): keeps the listed sources among them out of unity batches.
function(vl_separate)
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    if(relative IN_LIST VL_SEPARATE_SOURCES)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# lld links the large test programs about three times faster than the default linker.
find_program(VL_LLD ld.lld)
if(VL_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# vl_sources(<var> <folder> [SUBDIRS <names>...]): the .cpp and .c files directly in <folder> and in
# each named subfolder. Never recursive: a new subfolder joins a library only when it is named, or
# builds a library of its own.
function(vl_sources var folder)
  cmake_parse_arguments(ARG "" "" "SUBDIRS" ${ARGN})
  set(patterns ${folder}/*.cpp ${folder}/*.c)
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND patterns ${folder}/${sub}/*.cpp ${folder}/${sub}/*.c)
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${patterns})
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# vl_library(<name> [SUBDIRS <names>...] [DEPS <targets>...] [SYSTEM_LIBS <libs>...] [EXCLUDE <regex>...])
# Builds the sources of the calling folder (and the named subfolders) into the static library <name>.
function(vl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_LIBS;EXCLUDE;SUBDIRS" ${ARGN})
  vl_sources(sources ${CMAKE_CURRENT_SOURCE_DIR} SUBDIRS ${ARG_SUBDIRS})
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  vl_separate(${sources})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_LIBS})
  vl_precompiled(${name} LIBRARY)
  set_property(GLOBAL APPEND PROPERTY VL_LIBRARIES ${name})
endfunction()

# vl_tests(<name> DIR <folder> [SUBDIRS <names>...] [EXCLUDE <regex>...] [SHARDS <n>] DEPS <targets>...)
# Builds the .cpp files in <folder> (and the named subfolders) into the GoogleTest program
# test_<name> and registers it with vl_gtest_program.
function(vl_tests name)
  cmake_parse_arguments(ARG "" "DIR;SHARDS" "DEPS;SUBDIRS;EXCLUDE" ${ARGN})
  vl_sources(sources ${ARG_DIR} SUBDIRS ${ARG_SUBDIRS})
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    return()
  endif()
  vl_separate(${sources})
  add_executable(test_${name} ${sources})
  target_compile_options(test_${name} PRIVATE ${VELMORA_WARNINGS})
  target_compile_definitions(test_${name} PRIVATE
    VL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VL_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/../shared/fixtures"
    VL_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} vl_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  vl_precompiled(test_${name} TEST)
  vl_gtest_program(${name} test_${name} SHARDS ${ARG_SHARDS})
endfunction()

# vl_gtest_program(<name> <program> [SHARDS <n>]): the GoogleTest program as ctest tests. Every
# process start costs about half a second under the sanitizers, so a program runs all its cases
# in one process: the test <name>, or with SHARDS the tests <name>.1 .. <name>.<n>, each running
# every n-th case (GoogleTest's sharding), so that a long program keeps both cores busy. The
# output names each failing case with its file and line, and each process writes its results to
# test-results/ of the build tree, which `./dev test` sums. One case alone:
#   GTEST_FILTER='Suite.Case' ctest --preset asan -R '^<name>'
function(vl_gtest_program name program)
  cmake_parse_arguments(ARG "" "SHARDS" "" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  set(results ${CMAKE_BINARY_DIR}/test-results)
  foreach(index RANGE 1 ${ARG_SHARDS})
    if(ARG_SHARDS EQUAL 1)
      set(test ${name})
    else()
      set(test ${name}.${index})
    endif()
    add_test(NAME ${test} COMMAND ${program} --gtest_output=xml:${results}/${test}.xml)
    math(EXPR shard "${index} - 1")
    set_tests_properties(${test} PROPERTIES TIMEOUT 1500 LABELS unit
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# vl_bench(<name> DEPS <targets>...): bench/<name>.cpp as the Google Benchmark program bench_<name>.
function(vl_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_compile_options(bench_${name} PRIVATE ${VELMORA_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  # `cmake --build ... --target bench` builds every benchmark and nothing else.
  if(NOT TARGET bench)
    add_custom_target(bench)
  endif()
  add_dependencies(bench bench_${name})
endfunction()
