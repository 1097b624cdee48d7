// WinMain: the order of a setup run, from the leading switches to the hand-off.
#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/names.h"
#include "common/product.h"
#include "common/system_library.h"
#include "common/window_messages.h"
#include "installdir/installdir_dlg.h"
#include "progress/companion.h"
#include "progress/meter.h"
#include "progress/progress_dlg.h"
#include "res/dialog.h"
#include "setup/exit_codes.h"
#include "setup/handoff.h"
#include "setup/log_head.h"
#include "setup/run.h"
#include "setup/setup_state.h"
#include "setup/single_run.h"
#include "setup/startup_checks.h"
#include "setup/suggest.h"
#include "setup/switches.h"
#include "setup/trace.h"
#include "setup/transaction.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    // Before any library is loaded by name: a setup program runs from a download folder, where a
    // DLL planted beside it would otherwise run with the setup's rights.
    RestrictDllSearch();

    // The leading switches come first, so that the log sees the whole run and a wrong line changes
    // nothing.
    LeadingSwitches switches;
    const char *rest = ReadLeadingSwitches(commandLine, &switches);
    SetSilentRun(switches.silent);
    int logOpen = switches.logFile[0] && OpenTraceLog(switches.logFile);
    TraceTime("Setup started at");
    TraceLogHead(instance, commandLine);
    int exitCode;
    if (!GoOnAfterSwitches(switches, logOpen, &exitCode))
        return exitCode;

    // The program's instance, messages and caption, the common controls and the arrow cursor.
    StartSetupProgram(instance);
    Trace("Setup has been started");
    InitCommonControls();
    setupState.cursor = LoadCursorA(NULL, IDC_ARROW);
    SetCursor(setupState.cursor);
    if (switches.showUsage)
        return ShowUsage();

    // One setup at a time on the machine, from here to the end of the run: two runs would
    // write the same files and registrations, one of them over the other's half-made folder.
    RunEnd end = {0, RUN_INSTALLED};
    if (!TakeSetupMutex()) {
        ShowFormattedMessage(NULL, MSG_ALREADY_RUNNING, MB_OK | MB_ICONINFORMATION);
        return EndRunAfterBox({MSG_ALREADY_RUNNING, RUN_ANOTHER_SETUP});
    }

    // The system, the user's rights and the running copies.
    if (!RunStartupChecks(&end))
        return EndRunAfterBox(end);

    // The install file named after "-argv0".
    ReadCommandLine(rest);

    // The source folder and the setup program's own time stamp.
    Trace("Determining source directory");
    GetModuleFileNameA(instance, setupState.sourceDir, TK_PATH_CHARS);
    setupState.sourceDir[TK_PATH_CHARS - 1] = '\0';  // older systems leave a cut path unterminated
    FileExists(setupState.sourceDir, &setupState.findData);
    setupState.setupFileTime = setupState.findData.ftLastWriteTime;
    if (char *separator = FindLastSeparator(setupState.sourceDir))
        separator[1] = '\0';
    Trace("Source Directory is: %s", setupState.sourceDir);

    // The folder to offer (which /D replaces: the dialog's field, or the folder a silent run
    // takes), and the meter's class.
    SuggestInstallFolder();
    if (switches.installDir[0]) {
        lstrcpyA(setupState.suggestedDir, switches.installDir);
        Trace("Install folder from the command line: %s", setupState.suggestedDir);
    }
    Trace("registering control class");
    RegisterMeterClass(instance);

    // The volume label, which the main program is told of.
    Trace("Checking volume label");
    setupState.labelMatch = VolumeLabelMatches();

    // The install folder: the dialog, or its acceptance without it in a silent run.
    INT_PTR choice;
    if (IsSilentRun()) {
        choice = AcceptFolderSilently(&end);
    } else {
        Trace("Displaying Welcome Dialog");
        choice = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_INSTALLTO), NULL, InstallDirDlgProc,
                                 reinterpret_cast<LPARAM>(&end));
    }
    // A dialog that cannot be created at all (-1) has accepted no folder: end as after a cancel.
    if (choice == MSG_NOT_INSTALLED || choice == -1) {
        // The user's Cancel of the dialog (an answer of no message); otherwise the refusal that
        // ended the step. Either way the folder goes back as it was.
        UndoTransaction();
        if (end.kind == RUN_USER_ANSWER && end.messageId == 0) {
            ShowFormattedMessage(NULL, MSG_NOT_INSTALLED, MB_TASKMODAL | MB_ICONINFORMATION);
            return EndRun({0, RUN_USER_ANSWER}, "Cancel in the install-folder dialog");
        }
        if (choice == -1)
            EndOfKind(&end, RUN_FATAL, 0);
        return EndRunNotInstalled(end, MB_TASKMODAL | MB_ICONINFORMATION);
    }
    if (choice == 0) {
        UndoTransaction();
        return EndRunAfterBox(end);
    }
    Trace("Install folder: %s", setupState.installDir);

    // The progress dialog with the meter at 0 of totalKB / 10; a silent run creates it and never
    // shows it, so the extraction and the copy report to it as always.
    setupState.progressDialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), NULL, ProgressDlgProc, 0);
    if (!IsSilentRun())
        ShowWindow(setupState.progressDialog, SW_SHOW);
    setupState.cursor = LoadCursorA(NULL, IDC_WAIT);
    setupState.savedCursor = SetCursor(setupState.cursor);
    if (!IsSilentRun())
        UpdateWindow(setupState.progressDialog);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETPOS, 0, 0);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETRANGE, setupState.totalKB / 10, 0);
    Trace("Extracting %s", ARCHIVE_FILE_NAME);

    // The extraction, then the stamp time of the extracted main program whatever happened.
    int ok = ExtractSetupArchive(setupState.progressDialog, &end);
    NoteStampTime();

    // The companion files; the meter shows a full bar in any case.
    if (ok) {
        Trace("Copying the companion files");
        ok = ProcessCompanionFiles(setupState.progressDialog, COMPANION_COPY, &end);
    }
    setupState.cursor = setupState.savedCursor;
    SetCursor(setupState.cursor);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETPOS, setupState.totalKB / 10, 0);

    // The main program under its final name; on failure the progress dialog stays on screen
    // beside the closing message, and goes with it: WinMain leaves no window of its own behind.
    if (ok && !RenameFromUnderscore(setupState.installDirSlash, MAIN_PROGRAM_FILE, &end)) {
        UndoTransaction();
        exitCode = EndRunNotInstalled(end, MB_ICONINFORMATION);
        DestroyWindow(setupState.progressDialog);
        return exitCode;
    }

    // The progress dialog goes; the main program starts.
    ShowWindow(setupState.progressDialog, SW_HIDE);
    DestroyWindow(setupState.progressDialog);
    if (!ok) {
        UndoTransaction();
        return EndRunNotInstalled(end, MB_TASKMODAL | MB_ICONINFORMATION);
    }
    if (!LaunchMainProgram(&end))
        return EndRunAfterBox(end);
    return EndRun({0, RUN_INSTALLED}, NULL);
}
