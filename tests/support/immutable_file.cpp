// SetImmutable: runs the host's chattr on the Unix file behind a Windows path.
#include "tests/support/immutable_file.h"

#include <windows.h>

namespace {
typedef char *(CDECL *UnixFileNameProc)(LPCWSTR dosName);

// The Unix path of a Windows path, through Wine's own conversion.
std::string UnixPath(const std::string &windowsPath)
{
    auto convert = reinterpret_cast<UnixFileNameProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return "";
    WCHAR wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH))
        return "";
    char *unixName = convert(wide);
    if (!unixName)
        return "";
    std::string result = unixName;
    HeapFree(GetProcessHeap(), 0, unixName);
    return result;
}
}  // namespace

bool SetImmutable(const std::string &windowsPath, bool on)
{
    std::string unixName = UnixPath(windowsPath);
    if (unixName.empty())
        return false;
    // Wine starts a Unix program given by its Windows path (drive Z: is the root).
    std::string command = std::string("Z:\\usr\\bin\\chattr ") + (on ? "+i" : "-i") + " \"" + unixName + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine gives no waitable handle nor exit status for a Unix program: the flag is awaited by its
    // effect, an open for writing that fails while it is set.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10)) {
        HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        bool writable = file != INVALID_HANDLE_VALUE;
        if (writable)
            CloseHandle(file);
        if (writable != on)
            return true;
    }
    return false;
}
