# Native targets of the Deflate decoder and CRC-32: their tests under the address and undefined-
# behaviour sanitizers, the raw-Deflate fuzz target (clang's libFuzzer) and the benchmark.
find_package(ZLIB REQUIRED)
find_library(TK_LIBDEFLATE deflate)

if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

set(TK_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

add_executable(inflate_tests
  ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/inflate/crc32_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_harness.cpp
  ${CMAKE_SOURCE_DIR}/unzip/inflate.cpp
  ${CMAKE_SOURCE_DIR}/unzip/crc32.cpp)
target_include_directories(inflate_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(inflate_tests PRIVATE ${TK_WARNINGS} ${TK_SANITIZE})
target_link_options(inflate_tests PRIVATE ${TK_SANITIZE})
target_link_libraries(inflate_tests PRIVATE gtest gtest_main ZLIB::ZLIB)
if(TK_LIBDEFLATE)
  target_compile_definitions(inflate_tests PRIVATE TK_HAVE_LIBDEFLATE)
  target_link_libraries(inflate_tests PRIVATE ${TK_LIBDEFLATE})
endif()
gtest_discover_tests(inflate_tests PROPERTIES TIMEOUT 120)

# Allocation failures of the code tables, through a wrapped malloc (a seam of this executable only).
add_executable(inflate_oom_tests
  ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_oom_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_harness.cpp
  ${CMAKE_SOURCE_DIR}/unzip/inflate.cpp
  ${CMAKE_SOURCE_DIR}/unzip/crc32.cpp)
target_include_directories(inflate_oom_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(inflate_oom_tests PRIVATE ${TK_WARNINGS} ${TK_SANITIZE})
target_link_options(inflate_oom_tests PRIVATE ${TK_SANITIZE} -Wl,--wrap=malloc)
target_link_libraries(inflate_oom_tests PRIVATE gtest gtest_main ZLIB::ZLIB)
gtest_discover_tests(inflate_oom_tests PROPERTIES TIMEOUT 60)

# The fuzz target is compiled by a command of its own, with its own sanitizer and libFuzzer flags,
# in the clang tree only (the g++ tree is there to compile the engine with another compiler).
# ctest runs it for 20 seconds from its seed corpus; scripts/fuzz_inflate.sh runs it for longer.
find_program(TK_CLANGXX NAMES clang++ clang++-14)
if(TK_CLANGXX AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(fuzz_sources
    ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_harness.cpp
    ${CMAKE_SOURCE_DIR}/unzip/inflate.cpp
    ${CMAKE_SOURCE_DIR}/unzip/crc32.cpp)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/inflate_fuzz
    COMMAND ${TK_CLANGXX} -std=c++17 -O1 -g -Wall -Wextra -Werror
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -I${CMAKE_SOURCE_DIR} ${fuzz_sources} -lz -o ${CMAKE_BINARY_DIR}/inflate_fuzz
    DEPENDS ${fuzz_sources} ${CMAKE_SOURCE_DIR}/unzip/inflate.h ${CMAKE_SOURCE_DIR}/unzip/unzip_state.h
            ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_harness.h
    COMMENT "Building the raw-Deflate fuzz target")
  add_custom_target(inflate_fuzz_target ALL DEPENDS ${CMAKE_BINARY_DIR}/inflate_fuzz)
  add_test(NAME inflate_fuzz_20s
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz_inflate.sh ${CMAKE_BINARY_DIR}/inflate_fuzz 20)
  set_tests_properties(inflate_fuzz_20s PROPERTIES TIMEOUT 120)
endif()

add_subdirectory(${CMAKE_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)
