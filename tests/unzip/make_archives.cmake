# The archives of real producers (make_archives.py), made once per test run by the fixture
# unzip_archives into TK_ARCHIVES_DIR: the engine's tests, tkunzip's checks and the archive fuzz
# target of either build read them. Included by tests/unzip (Win32) and tests/native.cmake.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TK_ARCHIVES_DIR ${CMAKE_BINARY_DIR}/unzip_archives)
add_test(NAME unzip_make_archives
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_archives.py ${TK_ARCHIVES_DIR}
                 "${TK_TEST_DEFAULT_PASSWORD}")
set_tests_properties(unzip_make_archives PROPERTIES FIXTURES_SETUP unzip_archives TIMEOUT 120)
