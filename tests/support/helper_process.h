// Another program of the test: started with a window of a known class, ended with the test.
#ifndef TK_HELPER_PROCESS_H
#define TK_HELPER_PROCESS_H

#include <windows.h>

#include <string>

class HelperProcess {
public:
    HelperProcess() = default;
    // Ends the process if it still runs.
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // Starts the program with the arguments and waits until it owns a top-level window of the
    // class (visible or not); false when it does not come within 20 s.
    bool Start(const std::string &exe, const std::string &arguments, const char *windowClass);
    HWND Window() const { return window; }
    DWORD ProcessId() const { return process.dwProcessId; }
    bool Running() const;
    // Waits for the process to end; false when it still runs after the time.
    bool WaitExit(DWORD timeoutMs = 10000);
    // Asks the window to close and waits for the process to end.
    bool Close();

private:
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;
};

// This test executable's own path.
std::string TestExecutable();
// A program (or a file) built beside the test executable.
std::string BesideTests(const std::string &name);
// The top-level window of the class that belongs to the process, or null.
HWND FindProcessWindow(DWORD processId, const char *windowClass);

// The main program stand-in's record file: its lines once it has written both ("cmdline: ...",
// "cwd: ..."), or what is there after 10 s.
std::string WaitForStandinRecord(const std::string &path);

#endif
