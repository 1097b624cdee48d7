// WinMain: the order of a setup run, from the leading switches to the hand-off.
#include <windows.h>
#include <commctrl.h>

#include "common/messages.h"
#include "common/product.h"
#include "common/system_library.h"
#include "progress/meter.h"
#include "setup/exit_codes.h"
#include "setup/handoff.h"
#include "setup/log_head.h"
#include "setup/run.h"
#include "setup/setup_state.h"
#include "setup/single_run.h"
#include "setup/startup_checks.h"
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

    // The source folder and the setup program's own time stamp; the folder to offer; the meter's
    // class.
    FindSourceFolder(instance);
    OfferInstallFolder(switches.installDir);
    Trace("registering control class");
    RegisterMeterClass(instance);

    // The volume label, which the main program is told of.
    Trace("Checking volume label");
    setupState.labelMatch = VolumeLabelMatches();

    // The install folder: the dialog, or its acceptance without it in a silent run.
    INT_PTR choice = ChooseInstallFolder(instance, &end);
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

    // The files: the archive and the companion files, behind the progress dialog.
    OpenProgressDialog(instance);
    int ok = InstallFiles(&end);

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
