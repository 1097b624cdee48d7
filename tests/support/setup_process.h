// Runs the real SETUP.EXE in its own process, as a user starts it, and drives its windows from outside.
#ifndef TK_SETUP_PROCESS_H
#define TK_SETUP_PROCESS_H

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/setup_driver.h"


class SetupProcess {
public:
    SetupProcess() = default;
    ~SetupProcess();
    SetupProcess(const SetupProcess &) = delete;
    SetupProcess &operator=(const SetupProcess &) = delete;

    // Copies the built SETUP.EXE into the folder (keeping its time stamp) and starts it there.
    bool Start(const std::string &mediumFolder, const std::string &commandLine = "");
    // Starts the SETUP.EXE that lies in the folder as it is (one signed for the medium, say).
    bool StartAsItIs(const std::string &mediumFolder, const std::string &commandLine = "");
    // Waits for the next top-level dialog or message box of the process that has not been returned
    // before; a window with window == nullptr when none came in time or the process ended.
    SeenWindow NextWindow(DWORD timeoutMs = 20000);
    // The next message box, passing over dialogs that appear before it.
    SeenWindow NextMessageBox(DWORD timeoutMs = 20000);
    // Presses a button of one of its windows as a click does.
    void Press(HWND window, int id);
    // Stops and restarts the program's main thread: what is posted in between waits in its queue,
    // so that the program takes a first press with the next already waiting, as when a user clicks
    // again while it is busy with the first.
    bool HoldMainThread();
    void ReleaseMainThread();
    // Waits for the process to end; its exit code, or -1 when it did not end in time.
    long WaitExit(DWORD timeoutMs = 20000);
    bool Running() const;
    DWORD ProcessId() const { return process.dwProcessId; }

private:
    PROCESS_INFORMATION process = {};
    std::vector<HWND> returned;
};

// The built SETUP.EXE beside the test executable.
std::string BuiltSetupExe();

#endif
