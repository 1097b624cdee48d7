# Native tests, included by cmake/native.cmake: the Deflate decoder and CRC-32 under the address
# and undefined-behaviour sanitizers (the engine's sanitizer objects, unzip/CMakeLists.txt), the engine's tests (tests/unzip_native) and the fuzz targets
# (tests/fuzz).
find_package(ZLIB REQUIRED)
find_library(TK_LIBDEFLATE deflate)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# The archives of real producers, made once per test run by the fixture of tests/unzip_native.
set(TK_ARCHIVES_DIR ${CMAKE_BINARY_DIR}/unzip_archives)

add_executable(inflate_tests
  ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/inflate/crc32_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_harness.cpp
  $<TARGET_OBJECTS:unzip_decoder_san>)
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
  $<TARGET_OBJECTS:unzip_decoder_san>)
target_include_directories(inflate_oom_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(inflate_oom_tests PRIVATE ${TK_WARNINGS} ${TK_SANITIZE})
target_link_options(inflate_oom_tests PRIVATE ${TK_SANITIZE} -Wl,--wrap=malloc)
target_link_libraries(inflate_oom_tests PRIVATE gtest gtest_main ZLIB::ZLIB)
gtest_discover_tests(inflate_oom_tests PROPERTIES TIMEOUT 60)

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/unzip_native ${CMAKE_BINARY_DIR}/tests/unzip_native)
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/fuzz ${CMAKE_BINARY_DIR}/tests/fuzz)
