// Runs the shell-extension step through the real install-folder dialog and reads what it shows.
#ifndef TK_PREPARE_FIXTURE_H
#define TK_PREPARE_FIXTURE_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_helpers.h"
#include "tests/support/registry_fixture.h"

// The dialog's two texts when the sampler saw them change, in ms after OK was pressed.
struct TextSample {
    DWORD at = 0;
    std::string info;    // ID_INFOTEXT
    std::string prompt;  // ID_PROMPTTEXT
};

struct StepRun {
    INT_PTR result = -1;
    DWORD elapsedMs = 0;               // from OK to the end of the step
    std::vector<TextSample> samples;   // only changes from the template's texts
    std::vector<std::string> traces;
    HWND dialog = nullptr;
};

// Shows the install-folder dialog, types the folder, presses OK (the acceptance then runs the
// shell-extension step) and returns the dialog's result. While the step waits, a timer samples the
// texts every 25 ms and calls during with the ms since OK; onTrace, when given, sees each trace line
// as it is made, inside the run. The setup's time stamp is SetupTime(); the current folder is
// restored afterwards.
StepRun RunShellExtensionStep(const std::string &folder, const std::function<void(DWORD)> &during = {},
                              const std::function<void(const std::string &)> &onTrace = {});
// Milliseconds since OK was pressed in the running step.
DWORD StepElapsed();
bool Traced(const StepRun &run, const std::string &line);

// The payload as built (bin\stubs\payload\TKSHLSTB.DLL).
std::string Payload();
// The joined text of a message chain as the program loads it.
std::string LoadedChain(UINT id);

FILETIME SetupTime();  // 2003-04-05 06:07:08 UTC, the setup program's time in these tests
FILETIME OldTime();    // 1999-01-02 03:04:06 UTC, an installed stub's own time

// The value "shlExt" under HKEY_CURRENT_USER "Software\Halvorn\Tarvik\fm": its raw bytes, or
// "<none>" when it is absent.
std::string ReadSwitch();
// Saves the switch and puts it back at the end (removing keys that were not there before).
class SavedSwitch {
public:
    SavedSwitch();

private:
    SavedRegistryValue saved;
};

// While it lives, the waits' clock runs twenty times as fast as the real one.
class FastClock {
public:
    FastClock();
    ~FastClock();
};

// holdfile.exe beside the test executable.
std::string HelperExe();
// The folder prepared by fs_condition.sh (TK_FS_FOLDER, a Unix path) as a Windows path with a
// trailing backslash; empty when not set.
std::string FsConditionFolder();

#endif
