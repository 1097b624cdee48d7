# The native build: the extraction engine with its host platform side, tkunzip, the engine's
# tests under sanitizers, the fuzz targets and the benchmark programs.
# Sanitizers of the native tests.
set(TK_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_subdirectory(unzip)
add_subdirectory(tools/tkunzip)
include(${CMAKE_SOURCE_DIR}/tests/native.cmake)
add_subdirectory(bench)
add_subdirectory(tools/tkmedium)
add_subdirectory(tests/tkmedium)
