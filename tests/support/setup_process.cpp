// SetupProcess: a cross-process driver for SETUP.EXE.
#include "tests/support/setup_process.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/product.h"
#include "res/dialog.h"
#include "tests/support/msgbox_recorder.h"

std::string BuiltSetupExe()
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string path = exe;
    return path.substr(0, path.find_last_of('\\') + 1) + SETUP_PROGRAM_NAME;
}

SetupProcess::~SetupProcess()
{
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

namespace {
struct Search {
    DWORD processId;
    const std::vector<HWND> *returned;
    HWND found;
};

BOOL CALLBACK FindNewWindow(HWND window, LPARAM data)
{
    auto *search = reinterpret_cast<Search *>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    char className[16];
    if (!GetClassNameA(window, className, sizeof className) || lstrcmpA(className, "#32770") != 0)
        return TRUE;
    if (std::find(search->returned->begin(), search->returned->end(), window) != search->returned->end())
        return TRUE;
    search->found = window;
    return FALSE;
}
}  // namespace

SeenWindow SetupProcess::NextWindow(DWORD timeoutMs)
{
    SeenWindow seen;
    DWORD start = GetTickCount();
    Search search = {process.dwProcessId, &returned, nullptr};
    while (GetTickCount() - start < timeoutMs) {
        // Windows that have gone are forgotten, so a handle that comes back counts as new.
        returned.erase(std::remove_if(returned.begin(), returned.end(), [](HWND w) { return !IsWindow(w); }),
                       returned.end());
        search.found = nullptr;
        EnumWindows(FindNewWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            break;
        if (!Running())
            return seen;
        Sleep(20);
    }
    if (!search.found)
        return seen;
    Sleep(50);  // let the window finish its initialisation
    HWND window = search.found;
    returned.push_back(window);
    seen.window = window;
    seen.owner = GetWindow(window, GW_OWNER);
    seen.caption = WindowText(window);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16];
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "Button") == 0)
            seen.buttons.push_back(GetDlgCtrlID(child));
    }
    // The program's own dialogs carry their edit field or meter; a message box has neither.
    seen.isMessageBox = GetDlgItem(window, 0xFFFF) && !GetDlgItem(window, ID_DESTPATH) && !GetDlgItem(window, ID_METER);
    if (seen.isMessageBox)
        seen.text = WindowText(GetDlgItem(window, 0xFFFF));
    return seen;
}

SeenWindow SetupProcess::NextMessageBox(DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return SeenWindow();
        SeenWindow seen = NextWindow(timeoutMs - spent);
        if (!seen.window || seen.isMessageBox)
            return seen;
    }
}

void SetupProcess::Press(HWND window, int id)
{
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

bool SetupProcess::HoldMainThread()
{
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
