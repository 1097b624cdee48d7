# The native build: the extraction engine with its host platform side, for tests under
# sanitizers, fuzzing and benchmarks.
# Sanitizers of the native tests.
set(TK_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_subdirectory(unzip)
include(${CMAKE_SOURCE_DIR}/unzip/inflate.cmake)

# GoogleTest for the native tests (shared by every native test folder).
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)
endif()
add_subdirectory(tests/unzip_native)
add_subdirectory(tools/tkmedium)
add_subdirectory(tests/tkmedium)
