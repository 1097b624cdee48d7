# The native build: the extraction engine with its host platform side, for tests under
# sanitizers, fuzzing and benchmarks.
add_subdirectory(unzip)
include(${CMAKE_SOURCE_DIR}/unzip/inflate.cmake)
