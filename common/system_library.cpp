// LoadSystemLibrary and RestrictDllSearch.
#include "common/system_library.h"

#include "setup/setup_state.h"

// LOAD_LIBRARY_SEARCH_SYSTEM32, as the headers of newer systems define it.
const DWORD SEARCH_SYSTEM_FOLDER_ONLY = 0x00000800;

HMODULE LoadSystemLibrary(const char *name)
{
    char path[TK_PATH_CHARS];
    UINT length = GetSystemDirectoryA(path, TK_PATH_CHARS);
    if (length == 0 || length + 1 + lstrlenA(name) >= TK_PATH_CHARS)
        return NULL;
    if (path[length - 1] != '\\')
        path[length++] = '\\';
    lstrcpyA(path + length, name);
    return LoadLibraryA(path);
}

void RestrictDllSearch()
{
    typedef BOOL(WINAPI * SetDefaultDirectoriesFn)(DWORD);
    typedef BOOL(WINAPI * SetDirectoryFn)(LPCSTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel)
        return;
    SetDefaultDirectoriesFn setDefault = LibraryEntry<SetDefaultDirectoriesFn>(kernel, "SetDefaultDllDirectories");
    if (setDefault && setDefault(SEARCH_SYSTEM_FOLDER_ONLY))
        return;
    // Takes the current folder out of the search; the program's own folder stays in it, which is
    // why every library of the program's is loaded by its full path.
    SetDirectoryFn setDirectory = LibraryEntry<SetDirectoryFn>(kernel, "SetDllDirectoryA");
    if (setDirectory)
        setDirectory("");
}
