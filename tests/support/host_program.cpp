// UnixPath and StartHostProgram.
#include "tests/support/host_program.h"

#include <windows.h>

#include "common/system_library.h"

namespace {
// Converts paths between Windows and Unix form through two functions that Wine's kernel32 exports,
// and starts host programs by a Windows name made from their Unix path. PlantLink and RemoveLink
// combine these: they convert the link's folder, run ln or rm through StartHostProgram, and poll
// the link's attributes for up to 10 s until it appears or is gone. The conversions give an empty
// string on failure.
typedef char *(CDECL *UnixFileNameProc)(LPCWSTR dosName);
typedef WCHAR *(CDECL *DosFileNameProc)(const char *unixName);

// Looked up at run time, since the kernel32 of Windows itself lacks these exports and a static
// import would keep the program from loading there.
template <typename Proc> Proc WineExport(const char *name)
{
    return LibraryEntry<Proc>(GetModuleHandleA("kernel32.dll"), name);
}
}  // namespace

std::string UnixPath(const std::string &windowsPath)
{
    auto convert = WineExport<UnixFileNameProc>("wine_get_unix_file_name");
    if (!convert)
        return "";
    WCHAR wide[MAX_PATH];
    // The length -1 converts the terminating null too; a path that does not fit in MAX_PATH
    // characters yields 0 and so an empty result.
    if (!MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH))
        return "";
    char *unixName = convert(wide);
    if (!unixName)
        return "";
    std::string result = unixName;
    // Wine allocates the name on the process heap and leaves it to the caller to free, so it is
    // copied first.
    HeapFree(GetProcessHeap(), 0, unixName);
    return result;
}

std::string WindowsPathOf(const std::string &unixPath)
{
    auto convert = WineExport<DosFileNameProc>("wine_get_dos_file_name");
    if (!convert)
        return "";
    WCHAR *wide = convert(unixPath.c_str());
    if (!wide)
        return "";
    // Two bytes for each of MAX_PATH characters, as a double-byte code page may need.
    char path[MAX_PATH * 2];
    int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof path, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    return length ? path : "";
}

std::string HostProgramPath(const std::string &unixPath)
{
    std::string path = "\\\\?\\unix" + unixPath;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool StartHostProgram(const std::string &commandLine)
{
    // The program gets NUL for its standard handles: inheriting the test's own would keep the pipe
    // that ctest reads open for as long as the program lives (failing_fs may outlive the test).
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
    if (nul == INVALID_HANDLE_VALUE)
        return false;
    // CreateProcessA takes a writable command line, so it gets a copy.
    std::string command = commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION process = {};
    // With no application name, the program is the first word of the command line. Inheritance
    // must be on for the NUL handle to reach it.
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(nul);
    if (!started)
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool PlantLink(const std::string &target, const std::string &link)
{
    size_t split = link.rfind('\\');
    // Only the folder is converted, as the link does not exist yet: C:\a\link splits into C:\a,
    // which is converted, and link, which is appended after a slash.
    std::string command = HostProgramPath("/bin/ln") + " -s " + UnixPath(target) + " " + UnixPath(link.substr(0, split))
                          + "/" + link.substr(split + 1);
    if (!StartHostProgram(command))
        return false;
    // The program gives no handle to wait on: its effect is waited for.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10))
        if (GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
    return false;
}

bool RemoveLink(const std::string &link)
{
    size_t split = link.rfind('\\');
    if (!StartHostProgram(HostProgramPath("/bin/rm") + " " + UnixPath(link.substr(0, split)) + "/" + link.substr(split + 1)))
        return false;
    // The reverse of PlantLink's wait: failing to read the attributes is the success here.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10))
        if (GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES)
            return true;
    return false;
}
