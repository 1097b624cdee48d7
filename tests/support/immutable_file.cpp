// SetImmutable: runs the host's chattr on the Unix file behind a Windows path.
#include "tests/support/immutable_file.h"

#include <windows.h>

#include "tests/support/host_program.h"

bool SetImmutable(const std::string &windowsPath, bool on)
{
    std::string unixName = UnixPath(windowsPath);
    if (unixName.empty())
        return false;
    if (!StartHostProgram(HostProgramPath("/usr/bin/chattr") + (on ? " +i" : " -i") + " \"" + unixName + "\""))
        return false;
    // The flag is awaited by its effect: an open for writing fails while it is set.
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
