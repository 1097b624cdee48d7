// The tray launcher: found through its atom and the window handle it records, told to close.
#include <windows.h>
#include <tlhelp32.h>

#include <stdlib.h>

#include "common/names.h"
#include "common/product.h"
#include "common/system_library.h"
#include "setup/startup_checks.h"
#include "setup/trace.h"

namespace {
// The handle is read as text of at most this many bytes, the terminator included.
const DWORD kHandleTextBytes = 32;

// What a lookup of a process's program file found.
enum ProgramLookup { kNoLookup, kNotFound, kFound };

typedef HANDLE(WINAPI *SnapshotFn)(DWORD, DWORD);
typedef BOOL(WINAPI *ProcessWalkFn)(HANDLE, PROCESSENTRY32 *);
typedef DWORD(WINAPI *BaseNameFn)(HANDLE, HMODULE, LPSTR, DWORD);

// Toolhelp32 (Windows 95 and later, Windows 2000 and later): the program file of each process.
// Windows 95 gives a full path, Windows NT the name alone; both end in the file name.
ProgramLookup ProgramByToolhelp(DWORD processId, char *name, size_t nameChars)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel)
        return kNoLookup;
    SnapshotFn snapshot = LibraryEntry<SnapshotFn>(kernel, "CreateToolhelp32Snapshot");
    ProcessWalkFn first = LibraryEntry<ProcessWalkFn>(kernel, "Process32First");
    ProcessWalkFn next = LibraryEntry<ProcessWalkFn>(kernel, "Process32Next");
    if (!snapshot || !first || !next)
        return kNoLookup;
    HANDLE processes = snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE)
        return kNotFound;
    ProgramLookup found = kNotFound;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = first(processes, &entry); more; more = next(processes, &entry)) {
        if (entry.th32ProcessID == processId) {
            lstrcpynA(name, entry.szExeFile, static_cast<int>(nameChars));
            found = kFound;
            break;
        }
        entry.dwSize = sizeof entry;
    }
    CloseHandle(processes);
    return found;
}

// PSAPI (Windows NT 4.0 with psapi.dll): the base name of the process's main module.
ProgramLookup ProgramByPsapi(DWORD processId, char *name, size_t nameChars)
{
    HMODULE psapi = LoadSystemLibrary("psapi.dll");
    if (!psapi)
        return kNoLookup;
    ProgramLookup found = kNoLookup;
    BaseNameFn baseName = LibraryEntry<BaseNameFn>(psapi, "GetModuleBaseNameA");
    if (baseName) {
        found = kNotFound;
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
        if (process) {
            if (baseName(process, NULL, name, static_cast<DWORD>(nameChars)) > 0)
                found = kFound;
            CloseHandle(process);
        }
    }
    FreeLibrary(psapi);
    return found;
}
}  // namespace

bool IsTrayLauncherWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    char program[MAX_PATH];
    program[0] = '\0';
    ProgramLookup lookup = ProgramByToolhelp(processId, program, sizeof program);
    if (lookup == kNoLookup)
        lookup = ProgramByPsapi(processId, program, sizeof program);
    if (lookup == kNoLookup)
        return true;  // nothing can tell: the window is trusted, as before these lookups existed
    if (lookup == kNotFound)
        return false;
    const char *file = program;
    if (char *separator = FindLastSeparator(program))
        file = separator + 1;
    return lstrcmpiA(file, TRAY_LAUNCHER_PROGRAM) == 0;
}

HWND GetTrayLauncherWindow()
{
    char text[kHandleTextBytes];
    ZeroMemory(text, sizeof text);
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, TRAY_LAUNCHER_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD size = sizeof text;
        if (RegQueryValueExA(key, TRAY_LAUNCHER_VALUE, NULL, NULL, reinterpret_cast<BYTE *>(text), &size)
            != ERROR_SUCCESS)
            text[0] = '\0';
        RegCloseKey(key);
    }
    text[kHandleTextBytes - 1] = '\0';  // a value of 32 bytes or more may come back unterminated
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(atol(text)));
}

void CloseTrayLauncher()
{
    if (!GlobalFindAtomA(TRAY_LAUNCHER_ATOM))
        return;
    HWND launcher = GetTrayLauncherWindow();
    if (!launcher)
        return;
    // A launcher that crashed leaves its atom and its number behind, and the number may by then
    // name another program's window: the command goes only to a window of the launcher's own.
    if (!IsTrayLauncherWindow(launcher)) {
        Trace("Tray launcher window %lu is not the launcher's", reinterpret_cast<ULONG_PTR>(launcher));
        return;
    }
    SendMessageA(launcher, WM_COMMAND, TRAY_LAUNCHER_CLOSE_COMMAND, 0);
}
