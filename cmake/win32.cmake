# The Win32 build: the program's code as one static library that SETUP.EXE and every test executable link.
enable_language(RC)

# Everything stands alone: no mingw runtime DLL beside the executables.
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0501 WINVER=0x0501)

set(WINE_PREFIX_DIR ${CMAKE_BINARY_DIR}/wineprefix)
# Every executable lands in one folder, so tests find SETUP.EXE and their helpers beside them.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
configure_file(cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

add_library(setuplib STATIC)
target_include_directories(setuplib PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/res)
target_compile_options(setuplib PRIVATE ${TK_WARNINGS})
# What SETUP.EXE may import statically: libraries every supported Windows has and loads from its
# system folder. VERSION.dll, Shell32.dll and psapi.dll are loaded at run time by their full paths.
target_link_libraries(setuplib PUBLIC comctl32 advapi32 user32 gdi32 kernel32)

add_subdirectory(common)
add_subdirectory(setup)
add_subdirectory(installdir)
add_subdirectory(shellext)
add_subdirectory(unzip)
add_subdirectory(progress)
add_subdirectory(res)

add_executable(setup WIN32 setup/entry.cpp)
set_target_properties(setup PROPERTIES OUTPUT_NAME SETUP SUFFIX .EXE)
target_link_libraries(setup PRIVATE setuplib setupres)
# WinMain sits in the library; pull it in before the runtime looks for it. Release builds are stripped.
target_link_options(setup PRIVATE -Wl,-u,_WinMain@16 $<$<CONFIG:Release>:-s>)

add_subdirectory(tools)
add_subdirectory(tools/tkmedium)
add_subdirectory(tests)
# tkmedium's own tests (natively added by cmake/native.cmake), with tk_add_test of tests/.
add_subdirectory(tests/tkmedium)
add_subdirectory(bench)
