// The stub DLLs that the build makes for the tests, beside the test executables.
#ifndef TK_STUB_FIXTURES_H
#define TK_STUB_FIXTURES_H

#include <windows.h>

#include <string>

// bin\stubs\KIND\TKSHLSTB.DLL: "payload" (the build SETUP.EXE carries), "older", "newer",
// "none" (no version resource), "otherproduct" (the payload's file version, another product version).
std::string StubFixture(const char *kind);
// The file version of the payload, from the build setting TK_STUB_VERSION.
DWORD PayloadVersionMs();
DWORD PayloadVersionLs();

#endif
