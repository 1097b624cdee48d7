// indesktop --hold READY: starts the process of the desktop it runs on (the prefix's default
// desktop) with NUL for its standard handles, makes the file READY, and keeps the desktop in use
// until the prefix's server ends, so that no test process starts it and has its handles held
// (scripts/wine-prefix.sh starts it).
// indesktop PROGRAM [ARGUMENTS...]: runs a test program in a Wine virtual desktop of its own and
// ends with its exit code. Each virtual desktop keeps its own foreground window and focus, so
// tests that show windows or depend on the focus run side by side without taking it from each
// other; every process the program starts inherits the desktop. The desktop is named after this
// process, and Wine makes it a virtual one of the size that the value of that name under
// HKCU\Software\Wine\Explorer\Desktops gives; the value is removed at the end. The program runs
// in a job that ends it when this process ends (a test killed at its timeout leaves nothing behind).
// The desktop's own process (Wine's explorer.exe /desktop) is started here, with NUL for its
// standard handles: started by the first window of the test or of a program it runs, it would
// take that program's standard handles (a test's capture of a program's output) and hold them
// open for the life of the desktop, so the capture could be neither read whole nor removed.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "tests/support/host_program.h"

namespace {
const char desktopsKey[] = "Software\\Wine\\Explorer\\Desktops";
const char desktopSize[] = "1024x768";

// A Unix path (as ctest gives the program) becomes the Windows path of the drive that holds it.
std::string WindowsProgram(const char *program)
{
    if (program[0] != '/')
        return program;
    std::string path = WindowsPathOf(program);
    return path.empty() ? program : path;
}

// Starts the desktop's process, explorer.exe /desktop=NAME,SIZE, with NUL for its standard handles,
// and waits until it serves the desktop. Started by a window of the test, it would take the test's
// handles and hold ctest's pipe open until it ends, about a second after the test (its Unix
// standard error, which Wine gives it from this process, is a file: wine-run.sh).
void StartDesktopProcess(const char *name)
{
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    char line[96];
    wsprintfA(line, "explorer.exe /desktop=%s,%s", name, desktopSize);
    PROCESS_INFORMATION process = {};
    // Nothing inherited: the standard handles given are duplicated into it, and no handle of this
    // process (its own standard handles, the caller's pipe) stays open in it.
    if (CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup, &process)) {
        WaitForInputIdle(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    GetDesktopWindow();
}

// The default desktop's process, started by asking for the desktop window while this process's
// standard handles are NUL (Wine gives the desktop's process the handles of the process that asks).
void HoldDefaultDesktop(const char *ready)
{
    static const DWORD kinds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    for (DWORD kind : kinds)
        SetStdHandle(kind, nul);
    GetDesktopWindow();
    HANDLE file = CreateFileA(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    for (;;)
        Sleep(INFINITE);
}

// One argument quoted as the C runtime reads it back.
void AppendArgument(std::string &line, const std::string &argument)
{
    if (!line.empty())
        line += ' ';
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
        line += argument;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}
}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: indesktop --hold READY | PROGRAM [ARGUMENTS...]\n");
        return 125;
    }
    if (lstrcmpA(argv[1], "--hold") == 0 && argc == 3)
        HoldDefaultDesktop(argv[2]);
    char name[32];
    wsprintfA(name, "tktest%lu", GetCurrentProcessId());
    HKEY desktops;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, desktopsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &desktops, nullptr)
        != ERROR_SUCCESS) {
        fprintf(stderr, "indesktop: cannot open HKCU\\%s\n", desktopsKey);
        return 125;
    }
    RegSetValueExA(desktops, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(desktopSize), sizeof desktopSize);
    HDESK desktop = CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop && SetThreadDesktop(desktop))
        StartDesktopProcess(name);

    std::string program = WindowsProgram(argv[1]);
    std::string line;
    AppendArgument(line, program);
    for (int i = 2; i < argc; ++i)
        AppendArgument(line, argv[i]);

    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = name;
    PROCESS_INFORMATION process = {};
    DWORD code = 125;
    // The standard handles are this process's, which Wine took from the caller's.
    if (CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                       &startup, &process)) {
        if (job)
            AssignProcessToJobObject(job, process.hProcess);
        ResumeThread(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        fprintf(stderr, "indesktop: cannot start %s (error %lu)\n", program.c_str(), GetLastError());
    }
    if (job)
        CloseHandle(job);
    if (desktop)
        CloseDesktop(desktop);
    RegDeleteValueA(desktops, name);
    RegCloseKey(desktops);
    return static_cast<int>(code);
}
