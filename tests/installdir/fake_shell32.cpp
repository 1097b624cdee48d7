// A "Shell32.dll" that lacks one of the folder browser's three entry points (the one named by
// MISSING_ENTRY), as an old shell does. Placed beside a test executable, it is the library that the
// install-folder dialog finds; none of its functions is ever called, since the dialog then offers
// no Browse button.
#include <windows.h>

#define EXPORT extern "C" __declspec(dllexport)

#if MISSING_ENTRY != 1
EXPORT void *WINAPI SHBrowseForFolder(void *) { return NULL; }
#endif
#if MISSING_ENTRY != 2
EXPORT HRESULT WINAPI SHGetMalloc(void **allocator)
{
    *allocator = NULL;
    return E_NOTIMPL;
}
#endif
#if MISSING_ENTRY != 3
EXPORT BOOL WINAPI SHGetPathFromIDList(const void *, char *) { return FALSE; }
#endif
// Present in every variant, so that the library never looks empty.
EXPORT int WINAPI FakeShellMarker() { return MISSING_ENTRY; }
