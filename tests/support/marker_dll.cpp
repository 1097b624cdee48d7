// A DLL planted beside SETUP.EXE under the name of a system library (version.dll, shell32.dll,
// psapi.dll): when any process loads it, it appends a line to the file that TK_MARKER_RECORD
// names: the loading program's path, " loaded ", its own path. It exports the version functions SETUP.EXE once imported, so that a
// program importing them statically from it still starts and the record, not a failed start,
// shows what was loaded.
#include <windows.h>

#define EXPORT extern "C" __declspec(dllexport)

EXPORT DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR, LPDWORD handle)
{
    if (handle)
        *handle = 0;
    return 0;
}
EXPORT BOOL WINAPI GetFileVersionInfoA(LPCSTR, DWORD, DWORD, LPVOID) { return FALSE; }
EXPORT BOOL WINAPI VerQueryValueA(LPCVOID, LPCSTR, LPVOID *, PUINT) { return FALSE; }

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    char record[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("TK_MARKER_RECORD", record, sizeof record);
    if (length == 0 || length >= sizeof record)
        return TRUE;
    char program[MAX_PATH] = "", library[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, sizeof program);
    GetModuleFileNameA(self, library, sizeof library);
    char line[2 * MAX_PATH + 16];
    int lineLength = wsprintfA(line, "%s loaded %s\n", program, library);
    HANDLE file = CreateFileA(record, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(file, line, lineLength, &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}
