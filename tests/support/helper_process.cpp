// HelperProcess: starts another program of a test and ends it with the test.
#include "tests/support/helper_process.h"

#include <gtest/gtest.h>

#include "tests/support/setup_driver.h"
#include "tests/support/temp_dir.h"

// Locates programs built beside the test executable, runs one as a child process and waits for
// what it shows or writes. Start stores the process handles and polls FindProcessWindow until a
// window turns up; Close posts to that window and waits through WaitExit. The destructor
// terminates a process that is still running, then closes its handles.
std::string TestExecutable()
{
    char exe[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, exe, sizeof exe);
    // A truncated path returns the full buffer size as its length, so that counts as failure.
    return length && length < sizeof exe ? exe : "";
}

std::string BesideTests(const std::string &name)
{
    std::string path = TestExecutable();
    return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

HWND FindProcessWindow(DWORD processId, const char *windowClass)
{
    WindowQuery query;
    query.processId = processId;
    query.className = windowClass;
    query.visibleOnly = false;
    return processId ? FindTopWindow(query) : nullptr;
}

bool HelperProcess::Start(const std::string &exe, const std::string &arguments, const char *windowClass)
{
    std::string line = "\"" + exe + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << exe;
        return false;
    }
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to zero.
    while (GetTickCount() - start < 20000) {
        window = FindProcessWindow(process.dwProcessId, windowClass);
        if (window)
            return true;
        if (!Running())
            break;
        Sleep(20);
    }
    ADD_FAILURE() << exe << " showed no window of class " << windowClass;
    return false;
}

bool HelperProcess::Running() const
{
    return process.hProcess && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
}

bool HelperProcess::WaitExit(DWORD timeoutMs)
{
    // With no process started there is nothing to wait for, which counts as ended.
    return !process.hProcess || WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

bool HelperProcess::Close()
{
    if (window)
        PostMessageA(window, WM_CLOSE, 0, 0);
    return WaitExit();
}

HelperProcess::~HelperProcess()
{
    if (Running()) {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess returns before the process is gone, hence the wait.
        WaitForSingleObject(process.hProcess, 5000);
    }
    if (process.hProcess) {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}

std::string WaitForStandinRecord(const std::string &path)
{
    DWORD start = GetTickCount();
    std::string record;
    while (GetTickCount() - start < 10000) {
        record = ReadFileBytes(path);
        // The closing newline shows that the cwd line is complete; a half-written one is read
        // again.
        if (record.find("\ncwd: ") != std::string::npos && record.back() == '\n')
            break;
        Sleep(20);
    }
    return record;
}
