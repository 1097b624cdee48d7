// PrepareShellExtension: the stub and worker DLLs are waited for, the stub is written by version,
// the extension can be turned off, and product files in use are refused.
#include "shellext/shellext.h"

#include "common/files.h"
#include "common/messages.h"
#include "dialog.h"
#include "setup/setup_state.h"
#include "setup/trace.h"
#include "shellext/registration.h"
#include "shellext/shellext_paths.h"
#include "shellext/stub_payload.h"

// Message 1029 is loaded into a buffer of this size, the NUL included.
#define WAIT_TEXT_CHARS 255
// The asterisks of ID_PROMPTTEXT are read back into a buffer of this size, the NUL included.
#define PROMPT_TEXT_CHARS 256
#define FIRST_WAIT_MS 500
#define ASTERISK_WAIT_MS 1000
#define MAX_ASTERISKS 15
#define FINAL_WAIT_MS 1000

const char *const InUseFiles[] = {
    "tarvik32.exe", "tktraylt.exe", "tksfxe32.exe", "tkcab3.dll", WORKER_FILE_NAME, "",
};

// The empty-path rule is CanOpenExclusive's; stubPath and workerPath are emptied for files that
// need no waiting for.
static char stubPath[SHELLEXT_PATH_CHARS];
static char workerPath[SHELLEXT_PATH_CHARS];

int WaitBothExclusive(DWORD milliseconds, const char *pathA, const char *pathB)
{
    // Elapsed time as an unsigned difference stays right when the tick counter wraps.
    DWORD start = WaitTicks();
    for (;;) {
        DWORD elapsed = WaitTicks() - start;
        if (elapsed >= milliseconds)
            return 0;
        DrainMessageQueue();
        if (CanOpenExclusive(pathA) && CanOpenExclusive(pathB))
            return 1;
        elapsed = WaitTicks() - start;
        if (elapsed < milliseconds)
            PauseBetweenProbes(milliseconds - elapsed);
    }
}

int FindFileInUse()
{
    for (int i = 0; InUseFiles[i][0]; ++i) {
        char path[SHELLEXT_PATH_CHARS];
        wsprintfA(path, "%s%s", setupState.installDirSlash, InUseFiles[i]);
        if (FileExists(path, &setupState.findData) && !CanOpenExclusive(path))
            return i;
    }
    return -1;
}

// Every box of this step: owned by the dialog (none without one), with the setup caption.
static int ShowOwnedBox(HWND owner, UINT id, const char *text, UINT style)
{
    return ShowMessageBox(owner, id, text, setupState.caption, style);
}

// Steps 5 and 6: 500 ms quietly, then message 1029 and one asterisk for each further second, up
// to fifteen, and a last second. 1 when both DLLs became free.
static int WaitForShellExtensionDlls(HWND dialog)
{
    if (WaitBothExclusive(FIRST_WAIT_MS, stubPath, workerPath))
        return 1;
    if (dialog) {
        char waitText[WAIT_TEXT_CHARS];
        if (!LoadStringA(setupState.instance, MSG_UNLOADING_SHELLEXT, waitText, WAIT_TEXT_CHARS))
            waitText[0] = '\0';
        SetDlgItemTextA(dialog, ID_INFOTEXT, waitText);
        SetDlgItemTextA(dialog, ID_PROMPTTEXT, "");
    }
    for (int pass = 0; pass < MAX_ASTERISKS; ++pass) {
        if (WaitBothExclusive(ASTERISK_WAIT_MS, stubPath, workerPath))
            break;
        if (dialog) {
            // Read with one character less than the buffer holds, so the asterisk always fits.
            char prompt[PROMPT_TEXT_CHARS];
            GetDlgItemTextA(dialog, ID_PROMPTTEXT, prompt, PROMPT_TEXT_CHARS - 1);
            lstrcatA(prompt, "*");
            SetDlgItemTextA(dialog, ID_PROMPTTEXT, prompt);
        }
    }
    return WaitBothExclusive(FINAL_WAIT_MS, stubPath, workerPath);
}

// Step 7: the DLLs stay busy. Yes turns the extension off (0), No ends the setup (1006).
static int OfferTurnOff(HWND dialog)
{
    if (ShowOwnedBox(dialog, MSG_SHELLEXT_BUSY, LoadMessage(MSG_SHELLEXT_BUSY), MB_YESNO | MB_ICONERROR) != IDYES)
        return MSG_NOT_INSTALLED;
    RemoveShellRegistration();
    HKEY key;
    if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Halvorn\\Tarvik\\fm", &key) == ERROR_SUCCESS) {
        RegSetValueExA(key, "shlExt", 0, REG_SZ, reinterpret_cast<const BYTE *>("0"), 2);
        RegCloseKey(key);
    }
    ShowOwnedBox(dialog, MSG_SHELLEXT_OFF, LoadMessage(MSG_SHELLEXT_OFF), MB_ICONINFORMATION);
    return 0;
}

int PrepareShellExtensionFiles(HWND dialog)
{
    // 1: the payload.
    if (!LoadStubResource()) {
        Trace("Access to TKSHLEXT.DLL in resources failed.");
        ShowOwnedBox(dialog, MSG_STUB_MISSING, LoadMessage(MSG_STUB_MISSING), MB_TASKMODAL | MB_ICONERROR);
        return MSG_NOT_INSTALLED;
    }

    // 2-3: which DLLs are there, and whether the installed stub is current.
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

    // 4-7: wait for those that must be free.
    if (stubPath[0] || workerPath[0]) {
        if (stubPath[0])
            Trace("Must wait for exclusive access to stub DLL.");
        if (workerPath[0])
            Trace("Must wait for exclusive access to worker DLL.");
        if (!WaitForShellExtensionDlls(dialog))
            return OfferTurnOff(dialog);
    } else {
        Trace("No exclusive access check required for shell extension DLLs.");
    }

    // 8: no product file may be in use.
    int busy = FindFileInUse();
    if (busy >= 0) {
        char text[FORMATTED_BUFFER_CHARS];
        wsprintfA(text, LoadMessage(MSG_FILE_IN_USE), InUseFiles[busy]);
        ShowOwnedBox(dialog, MSG_FILE_IN_USE, text, MB_ICONERROR);
        return MSG_NOT_INSTALLED;
    }

    // 9-10: the stub, unless the installed one is current.
    if (setupState.stubCurrent) {
        Trace("NOT extracting stub DLL.");
        return IDOK;
    }
    if (!WriteStubFile()) {
        ShowOwnedBox(dialog, MSG_STUB_WRITE_FAILED, LoadMessage(MSG_STUB_WRITE_FAILED), MB_TASKMODAL | MB_ICONERROR);
        return MSG_NOT_INSTALLED;
    }
    return IDOK;
}

void PrepareShellExtension(HWND dialog)
{
    EndDialog(dialog, PrepareShellExtensionFiles(dialog));
}
