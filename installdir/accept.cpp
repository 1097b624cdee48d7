// Folder acceptance: the checks of the typed folder, the 16-bit copy, the medium's pre-flight, the
// total work, the forecast, the folder's creation, and the hand-over to the shell-extension step.
#include "installdir/accept.h"

#include "common/files.h"
#include "common/messages.h"
#include "common/names.h"
#include "common/old_copy.h"
#include "common/product.h"
#include "installdir/forecast.h"
#include "installdir/installdir_dlg.h"
#include "progress/companion.h"
#include "res/dialog.h"
#include "setup/same_object.h"
#include "setup/exit_codes.h"
#include "setup/setup_state.h"
#include "setup/trace.h"
#include "setup/transaction.h"
#include "shellext/shellext.h"

// How long the help file may stay locked before the folder counts as write-protected.
const DWORD READ_ONLY_PROBE_MS = 250;

bool IsFolderReadOnly(const char *folderSlash)
{
    Trace("In folder read only");
    char path[FOLDER_FILE_CHARS];
    wsprintfA(path, "%s%s", folderSlash, HELP_FILE_NAME);
    Trace("Check if the dest folder contains %s", HELP_FILE_NAME);
    WIN32_FIND_DATAA data;
    if (!FileExists(path, &data)) {
        Trace("Failed to find the file");
        return false;
    }
    Trace("File exists");
    Trace("Check if %s is read only", HELP_FILE_NAME);
    return !WaitExclusive(path, READ_ONLY_PROBE_MS);
}

// Network (two equal separators, a server and a share) or drive (an ASCII letter and a colon; a
// drive-relative name passes). "\\" and "//" name no share: taken for one, they would be cut to the
// root of the current drive.
static bool HasFolderForm(const char *text)
{
    if (IsNetworkFolder(text))
        return true;
    return IsAsciiLetter((unsigned char)text[0]) && text[1] == ':';
}

int AcceptFolderText(const char *typed, HWND owner, RunEnd *end)
{
    char text[TK_PATH_CHARS];
    lstrcpynA(text, typed ? typed : "", sizeof text);
    if (lstrlenA(text) < 2 || !HasFolderForm(text)) {
        ShowFormattedMessage(owner, MSG_INVALID_FOLDER, MB_ICONERROR);
        return EndAfterMessage(end, MSG_INVALID_FOLDER);
    }
    if (lstrlenA(text) == 2 && text[1] == ':') {
        EnsureTrailingSlash(text);  // a bare drive means its root
    } else {
        char *last = LastChar(text);
        if (IsSlash((unsigned char)*last))
            *last = '\0';
    }
    // What the normalisation left must still have the form. A folder of 259 characters has no room
    // for the backslash of its slash form (nor for any file in it): it is refused as invalid rather
    // than cut or written past its buffer.
    if (!HasFolderForm(text) || lstrlenA(text) + (IsSlash((unsigned char)*LastChar(text)) ? 0 : 1) >= TK_PATH_CHARS) {
        ShowFormattedMessage(owner, MSG_INVALID_FOLDER, MB_ICONERROR);
        return EndAfterMessage(end, MSG_INVALID_FOLDER);
    }
    lstrcpyA(setupState.installDir, text);
    lstrcpyA(setupState.installDirSlash, text);
    EnsureTrailingSlash(setupState.installDirSlash);

    // By identity, not text: the medium's folder spelt otherwise (slashes, "\.", "sub\..", another
    // drive letter for it) would have its companion files copied onto themselves. Before the
    // recovery of an interrupted run, so that nothing is ever moved on the medium.
    if (IsSameFolder(setupState.installDir, setupState.sourceDir)) {
        ShowFormattedMessage(owner, MSG_SAME_AS_SOURCE, MB_ICONERROR);
        return EndAfterMessage(end, MSG_SAME_AS_SOURCE);
    }
    // An interrupted run's record puts the folder back first, so that the checks see it as the
    // user left it.
    if (!RecoverInterruptedRun(setupState.installDirSlash)) {
        ShowFormattedMessage(owner, MSG_INVALID_FOLDER, MB_ICONERROR);
        return EndAfterMessage(end, MSG_INVALID_FOLDER);
    }
    bool readOnly = IsFolderReadOnly(setupState.installDirSlash);
    // The probe dispatches the dialog's input: a Cancel or close box it took has ended the dialog
    // as a cancel, which nothing after it may overwrite.
    if (owner && FolderDialogCancelled(owner))
        return 0;
    if (readOnly) {
        ShowFormattedMessage(owner, MSG_FOLDER_READ_ONLY, MB_ICONERROR);
        return EndAfterMessage(end, MSG_FOLDER_READ_ONLY);
    }
    // The 16-bit copy goes once every check has passed, inside the transaction: a refusal on the
    // way leaves the user's program in place.
    bool delete16Bit = false;
    if (!HasNo16BitCopy(setupState.installDirSlash)) {
        if (ShowFormattedMessage(owner, MSG_16BIT_COPY, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2) != IDYES)
            return EndAfterMessage(end, MSG_16BIT_COPY);
        if (ShowFormattedMessage(owner, MSG_CONFIRM_DELETE_16BIT, MB_YESNO | MB_ICONQUESTION, setupState.installDir)
            != IDYES)
            return EndAfterMessage(end, MSG_CONFIRM_DELETE_16BIT);
        delete16Bit = true;
    }

    setupState.totalKB = 0;
    if (!ProcessCompanionFiles(owner, COMPANION_VERIFY, end))
        return 0;
    char archive[FOLDER_FILE_CHARS];
    wsprintfA(archive, "%s%s", setupState.sourceDir, ARCHIVE_FILE_NAME);
    if (!FileExists(archive, &setupState.findData)) {
        // A fixed text in a plain box: no owner, the system's caption, no icon.
        ShowMessageText(NULL, MSG_ARCHIVE_MISSING, LoadMessage(MSG_ARCHIVE_MISSING), NULL, MB_OK);
        return EndAfterMessage(end, MSG_ARCHIVE_MISSING);
    }
    // Unsigned 32-bit: the companion files' bytes and the archive's, then whole KiB.
    setupState.totalKB = (setupState.totalKB + setupState.findData.nFileSizeLow) >> 10;
    if (!ForecastInstallation(owner, archive, end))
        return 0;

    if (!OpenTransaction(setupState.installDir, setupState.installDirSlash)) {
        ShowFormattedMessage(owner, MSG_CANNOT_CREATE_FOLDER, MB_ICONINFORMATION, setupState.installDir);
        return EndAfterMessage(end, MSG_CANNOT_CREATE_FOLDER);
    }
    if (delete16Bit) {
        char oldProgram[FOLDER_FILE_CHARS];
        wsprintfA(oldProgram, "%s%s", setupState.installDirSlash, OLD_PROGRAM_FILE);
        SetAside(oldProgram);  // a failure is not reported; the run goes on
    }
    return 1;
}

int AcceptInstallDir(HWND dialog)
{
    // The help file's probe drains the queue and the "setup.tk is missing" box has no owner, so the
    // dialog takes input while an acceptance runs: a second OK then is ignored, not run inside the
    // first, and a Cancel or the close box ends the dialog as a cancel, which the acceptance's own
    // end never overwrites.
    static int accepting;
    if (accepting)
        return 0;
    accepting = 1;
    char text[TK_PATH_CHARS];
    GetDlgItemTextA(dialog, ID_DESTPATH, text, sizeof text);
    // The run's end record, given to the dialog when it was created (null for none).
    RunEnd *end = reinterpret_cast<RunEnd *>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (AcceptFolderText(text, dialog, end) && !FolderDialogCancelled(dialog)) {
        EnableWindow(GetDlgItem(dialog, ID_DESTPATH), FALSE);
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        PrepareShellExtension(dialog, end);
    }
    accepting = 0;
    return 0;
}
