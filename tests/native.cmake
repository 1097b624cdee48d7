# Native tests, included by cmake/native.cmake: the Deflate decoder and CRC-32 under the address
# and undefined-behaviour sanitizers (on the engine's sanitizer objects, unzip/CMakeLists.txt), the
# engine's tests (tests/unzip_native) and the fuzz targets (tests/fuzz).
find_package(ZLIB REQUIRED)
find_library(TK_LIBDEFLATE deflate)

include(${CMAKE_SOURCE_DIR}/cmake/googletest.cmake)

# The archives of real producers, made once per test run by the fixture unzip_archives.
include(${CMAKE_SOURCE_DIR}/tests/unzip/make_archives.cmake)

# tk_decoder_test(NAME SOURCES... [LINK_OPTIONS options...] [OBJECTS target]): a test of the
# decoder and the CRC under the sanitizers, on the engine's sanitizer objects (or the decoder
# objects named) and the in-memory harness.
function(tk_decoder_test name)
  cmake_parse_arguments(T "" "OBJECTS" "LINK_OPTIONS" ${ARGN})
  if(NOT T_OBJECTS)
    set(T_OBJECTS unzip_decoder_san)
  endif()
  add_executable(${name} ${T_UNPARSED_ARGUMENTS} ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_harness.cpp
                 $<TARGET_OBJECTS:${T_OBJECTS}>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TK_WARNINGS} ${TK_SANITIZE})
  target_link_options(${name} PRIVATE ${TK_SANITIZE} ${T_LINK_OPTIONS})
  target_link_libraries(${name} PRIVATE gtest gtest_main ZLIB::ZLIB)
endfunction()

tk_decoder_test(inflate_tests ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/inflate/crc32_test.cpp)
if(TK_LIBDEFLATE)
  target_compile_definitions(inflate_tests PRIVATE TK_HAVE_LIBDEFLATE)
  target_link_libraries(inflate_tests PRIVATE ${TK_LIBDEFLATE})
endif()
gtest_discover_tests(inflate_tests PROPERTIES TIMEOUT 120)

# The same tests on the decoder with the 32-bit bit buffer of the Win32 build, whose fast loop
# takes other paths, here under the sanitizers too.
add_library(unzip_decoder_san_word32 OBJECT ${CMAKE_SOURCE_DIR}/unzip/inflate.cpp ${CMAKE_SOURCE_DIR}/unzip/crc32.cpp)
target_include_directories(unzip_decoder_san_word32 PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(unzip_decoder_san_word32 PRIVATE ${TK_WARNINGS} ${TK_SANITIZE})
target_compile_definitions(unzip_decoder_san_word32 PRIVATE TK_INFLATE_WORD_BITS=32)
tk_decoder_test(inflate_word32_tests ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_test.cpp OBJECTS unzip_decoder_san_word32)
if(TK_LIBDEFLATE)
  target_compile_definitions(inflate_word32_tests PRIVATE TK_HAVE_LIBDEFLATE)
  target_link_libraries(inflate_word32_tests PRIVATE ${TK_LIBDEFLATE})
endif()
gtest_discover_tests(inflate_word32_tests TEST_PREFIX Word32. PROPERTIES TIMEOUT 120)

# Allocation failures of the code tables, through a wrapped malloc (a seam of this executable only).
tk_decoder_test(inflate_oom_tests ${CMAKE_SOURCE_DIR}/tests/inflate/inflate_oom_test.cpp LINK_OPTIONS -Wl,--wrap=malloc)
gtest_discover_tests(inflate_oom_tests PROPERTIES TIMEOUT 60)

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/unzip_native ${CMAKE_BINARY_DIR}/tests/unzip_native)
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/fuzz ${CMAKE_BINARY_DIR}/tests/fuzz)
