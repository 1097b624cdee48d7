// SetupProcess: a cross-process driver for SETUP.EXE.
#include "tests/support/setup_process.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/product.h"
#include "tests/support/helper_process.h"

// Runs a setup program as a separate process and drives it from outside through its top-level
// windows. Start copies the built program into a folder and passes on to StartAsItIs, which fills
// the process handles that the waiting, holding and exit calls then use, so one of the two has to
// succeed first. NextWindow remembers the handles it hands out, and NextMessageBox builds on it,
// so both draw on the same run of windows.
std::string BuiltSetupExe()
{
    return BesideTests(SETUP_PROGRAM_NAME);
}

SetupProcess::~SetupProcess()
{
    // ADD_FAILURE records the failure without leaving the destructor, so the process is still
    // ended and its handles closed.
    if (Running()) {
        ADD_FAILURE() << "SETUP.EXE was still running at the end of the test";
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    if (process.hProcess) {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}

bool SetupProcess::Start(const std::string &mediumFolder, const std::string &commandLine)
{
    std::string exe = mediumFolder + SETUP_PROGRAM_NAME;
    return CopyFileA(BuiltSetupExe().c_str(), exe.c_str(), FALSE) && StartAsItIs(mediumFolder, commandLine);
}

bool SetupProcess::StartAsItIs(const std::string &mediumFolder, const std::string &commandLine)
{
    // The name is simply appended, so mediumFolder has to end in a backslash.
    std::string exe = mediumFolder + SETUP_PROGRAM_NAME;
    std::string line = "\"" + exe + "\" " + commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, mediumFolder.c_str(),
                          &startup, &process) != 0;
}

bool SetupProcess::Running() const
{
    return process.hProcess && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
}

SeenWindow SetupProcess::NextWindow(DWORD timeoutMs)
{
    // The unsigned difference of two tick counts stays right when the counter wraps to 0.
    DWORD start = GetTickCount();
    WindowQuery query;
    query.processId = process.dwProcessId;
    query.passed = &returned;
    HWND found = nullptr;
    while (GetTickCount() - start < timeoutMs) {
        // Windows that have gone are forgotten, so a handle that comes back counts as new.
        returned.erase(std::remove_if(returned.begin(), returned.end(), [](HWND w) { return !IsWindow(w); }),
                       returned.end());
        found = FindTopWindow(query);
        if (found)
            break;
        // Without this check a process that has ended would keep the caller waiting for the whole
        // timeout.
        if (!Running())
            return SeenWindow();
        Sleep(20);
    }
    if (!found)
        return SeenWindow();
    Sleep(50);  // let the window finish its initialisation
    returned.push_back(found);
    return ReadSeenWindow(found);
}

SeenWindow SetupProcess::NextMessageBox(DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return SeenWindow();
        // Each dialog passed over uses up part of the one timeout: after 3000 of 20000 ms, the
        // next wait gets 17000.
        SeenWindow seen = NextWindow(timeoutMs - spent);
        if (!seen.window || seen.isMessageBox)
            return seen;
    }
}

void SetupProcess::Press(HWND window, int id)
{
    PressButton(window, id);
}

bool SetupProcess::HoldMainThread()
{
    // Windows counts suspensions, so each successful hold needs its own release.
    return SuspendThread(process.hThread) != (DWORD)-1;
}

void SetupProcess::ReleaseMainThread()
{
    ResumeThread(process.hThread);
}

long SetupProcess::WaitExit(DWORD timeoutMs)
{
    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<long>(code);
}
