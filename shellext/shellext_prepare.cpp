// PrepareShellExtension: the stub and worker DLLs are waited for, the stub is written by version,
// the extension can be turned off, and product files in use are refused.
#include "shellext/shellext.h"

#include "common/files.h"
#include "common/messages.h"
#include "common/product.h"
#include "res/dialog.h"
#include "setup/exit_codes.h"
#include "setup/setup_state.h"
#include "setup/trace.h"
#include "setup/transaction.h"
#include "shellext/registration.h"
#include "shellext/stub_payload.h"

// The wait text (MSG_UNLOADING_SHELLEXT) is loaded into a buffer of this size, the NUL included.
const int WAIT_TEXT_CHARS = 255;
// The asterisks of ID_PROMPTTEXT are read back into a buffer of this size, the NUL included.
const int PROMPT_TEXT_CHARS = 256;
const DWORD FIRST_WAIT_MS = 500;
const DWORD ASTERISK_WAIT_MS = 1000;
const int MAX_ASTERISKS = 15;
const DWORD FINAL_WAIT_MS = 1000;

const char *const InUseFiles[] = {
    MAIN_PROGRAM_IN_USE, TRAY_LAUNCHER_PROGRAM, "tksfxe32.exe", "tkcab3.dll", WORKER_FILE_NAME, "",
};

// The empty-path rule is CanOpenExclusive's; stubPath and workerPath are emptied for files that
// need no waiting for.
static char stubPath[FOLDER_FILE_CHARS];
static char workerPath[FOLDER_FILE_CHARS];

int FindFileInUse()
{
    for (int i = 0; InUseFiles[i][0]; ++i) {
        char path[FOLDER_FILE_CHARS];
        wsprintfA(path, "%s%s", setupState.installDirSlash, InUseFiles[i]);
        if (FileExists(path, &setupState.findData) && !CanOpenExclusive(path))
            return i;
    }
    return -1;
}

// 500 ms quietly, then the wait text (MSG_UNLOADING_SHELLEXT) and one asterisk for each further
// second, up to fifteen, and a last second. 1 when both DLLs became free. The boxes of the step
// are owned by the dialog (none without one).
static int WaitForShellExtensionDlls(HWND dialog)
{
    if (WaitExclusivePair(stubPath, workerPath, FIRST_WAIT_MS))
        return 1;
    if (dialog) {
        char waitText[WAIT_TEXT_CHARS];
        if (!LoadStringA(setupState.instance, MSG_UNLOADING_SHELLEXT, waitText, WAIT_TEXT_CHARS))
            waitText[0] = '\0';
        SetDlgItemTextA(dialog, ID_INFOTEXT, waitText);
        SetDlgItemTextA(dialog, ID_PROMPTTEXT, "");
    }
    for (int pass = 0; pass < MAX_ASTERISKS; ++pass) {
        if (WaitExclusivePair(stubPath, workerPath, ASTERISK_WAIT_MS))
            break;
        if (dialog) {
            // Read with one character less than the buffer holds, so the asterisk always fits.
            char prompt[PROMPT_TEXT_CHARS];
            GetDlgItemTextA(dialog, ID_PROMPTTEXT, prompt, PROMPT_TEXT_CHARS - 1);
            lstrcatA(prompt, "*");
            SetDlgItemTextA(dialog, ID_PROMPTTEXT, prompt);
        }
    }
    return WaitExclusivePair(stubPath, workerPath, FINAL_WAIT_MS) ? 1 : 0;
}

// The DLLs stay busy. Yes turns the extension off (0), No ends the setup (MSG_NOT_INSTALLED).
static int OfferTurnOff(HWND dialog, RunEnd *end)
{
    if (ShowJoinedMessage(dialog, MSG_SHELLEXT_BUSY, MB_YESNO | MB_ICONERROR) != IDYES) {
        EndAfterMessage(end, MSG_SHELLEXT_BUSY);
        return MSG_NOT_INSTALLED;
    }
    RemoveShellRegistration();
    HKEY key;
    if (RegCreateKeyA(HKEY_CURRENT_USER, SHELL_EXTENSION_KEY, &key) == ERROR_SUCCESS) {
        RegSetValueExA(key, SHELL_EXTENSION_SWITCH, 0, REG_SZ, reinterpret_cast<const BYTE *>("0"), 2);
        RegCloseKey(key);
    }
    // The choice to turn the extension off stands; the folder goes back as it was.
    UndoTransaction();
    ShowJoinedMessage(dialog, MSG_SHELLEXT_OFF, MB_ICONINFORMATION);
    return EndAfterMessage(end, MSG_SHELLEXT_OFF);
}

int PrepareShellExtensionFiles(HWND dialog, RunEnd *end)
{
    // The payload.
    if (!LoadStubResource()) {
        Trace("Access to TKSHLEXT.DLL in resources failed.");
        UndoTransaction();  // the acceptance refuses: its changes go before its box
        ShowJoinedMessage(dialog, MSG_STUB_MISSING, MB_TASKMODAL | MB_ICONERROR);
        EndAfterMessage(end, MSG_STUB_MISSING);
        return MSG_NOT_INSTALLED;
    }

    // Which DLLs are there, and whether the installed stub is current.
    wsprintfA(stubPath, "%s%s", setupState.installDirSlash, STUB_FILE_NAME);
    if (FileExists(stubPath, &setupState.findData)) {
        Trace("Stub DLL exists - checking versions.");
        CompareStubVersion(stubPath);
    } else {
        Trace("Stub DLL does not already exist.");
        stubPath[0] = '\0';
    }
    wsprintfA(workerPath, "%s%s", setupState.installDirSlash, WORKER_FILE_NAME);
    if (FileExists(workerPath, &setupState.findData)) {
        Trace("Worker DLL already exists.");
    } else {
        Trace("Worker DLL does not already exist.");
        workerPath[0] = '\0';
    }

    // Wait for those that must be free.
    if (stubPath[0] || workerPath[0]) {
        if (stubPath[0])
            Trace("Must wait for exclusive access to stub DLL.");
        if (workerPath[0])
            Trace("Must wait for exclusive access to worker DLL.");
        if (!WaitForShellExtensionDlls(dialog))
            return OfferTurnOff(dialog, end);
    } else {
        Trace("No exclusive access check required for shell extension DLLs.");
    }

    // No product file may be in use.
    int busy = FindFileInUse();
    if (busy >= 0) {
        UndoTransaction();  // the acceptance refuses: its changes go before its box
        ShowFormattedMessage(dialog, MSG_FILE_IN_USE, MB_ICONERROR, InUseFiles[busy]);
        EndAfterMessage(end, MSG_FILE_IN_USE);
        return MSG_NOT_INSTALLED;
    }

    // The stub, unless the installed one is current.
    if (setupState.stubCurrent) {
        Trace("NOT extracting stub DLL.");
        return IDOK;
    }
    if (!WriteStubFile()) {
        UndoTransaction();  // the acceptance refuses: its changes go before its box
        ShowJoinedMessage(dialog, MSG_STUB_WRITE_FAILED, MB_TASKMODAL | MB_ICONERROR);
        EndAfterMessage(end, MSG_STUB_WRITE_FAILED);
        return MSG_NOT_INSTALLED;
    }
    return IDOK;
}

void PrepareShellExtension(HWND dialog, RunEnd *end)
{
    EndDialog(dialog, PrepareShellExtensionFiles(dialog, end));
}
