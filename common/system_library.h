// Libraries of the system loaded from the system folder alone, and the process's DLL search kept
// out of the folder the program was started from.
#ifndef TK_SYSTEM_LIBRARY_H
#define TK_SYSTEM_LIBRARY_H

#include <windows.h>

// Loads the library of that file name from the system folder (GetSystemDirectoryA) by its full
// path, so that a DLL of the same name beside SETUP.EXE or in the current folder, which a download
// folder may hold, is never the one loaded. Null when it is missing or the path does not fit.
HMODULE LoadSystemLibrary(const char *name);

// Narrows the search for DLLs loaded later by name (the system's own loads among them): to the
// system folder where the system offers SetDefaultDllDirectories, else the current folder out of
// it where it offers SetDllDirectoryA; on systems with neither the full paths alone protect. Both
// are looked up at run time, being newer than Windows 95 and NT 4.
void RestrictDllSearch();

// GetProcAddress returns a generic function pointer; going through void (*)() keeps the conversion
// to the real signature free of cast warnings.
template <typename Fn> Fn LibraryEntry(HMODULE library, const char *name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

#endif
