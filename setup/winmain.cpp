// WinMain: the order of a setup run, from the start-up checks to the hand-off.
#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/names.h"
#include "common/product.h"
#include "common/system_library.h"
#include "common/window_messages.h"
#include "installdir/accept.h"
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
#include "shellext/shellext.h"
#include "unzip/unzip.h"

void ReadCommandLine(const char *commandLine)
{
    setupState.setupInstallFile[0] = '\0';
    const char *p = commandLine ? commandLine : "";
    while (*p == ' ')
        ++p;
    if (*p && _memicmp(p, "-argv0", 6) == 0) {
        p += 6;
        while (*p == ' ')
            ++p;
        if (*p) {
            strncpy(setupState.setupInstallFile, p, TK_PATH_CHARS - 1);
            setupState.setupInstallFile[TK_PATH_CHARS - 1] = '\0';
        }
    }
    if (setupState.setupInstallFile[0])
        Trace("Setup install file is %s", setupState.setupInstallFile);
    else
        Trace("Did not find setup install file in arg list.");
}

int VolumeLabelMatches()
{
    char root[4] = {setupState.sourceDir[0], ':', '\\', '\0'};
    char label[261];
    char fileSystem[261];
    DWORD serial, maxComponent, flags;
    if (!GetVolumeInformationA(root, label, sizeof label, &serial, &maxComponent, &flags,
                               fileSystem, sizeof fileSystem))
        return 0;
    // The last character, not byte: a double-byte character's trail byte may have the value of "R".
    if (label[0] == '\0' || *LastChar(label) != 'R')
        return 0;
    char head[7];
    lstrcpynA(head, label, sizeof head);  // the first six characters, or all of a shorter label
    return lstrcmpiA(head, "tarvik") == 0;
}

int ExtractSetupArchive(HWND owner)
{
    UnzipOptions options;
    memset(&options, 0, sizeof options);
    // The engine refuses a path that does not fit its own buffers.
    char archivePath[FOLDER_FILE_CHARS];
    wsprintfA(archivePath, "%s%s", setupState.sourceDir, ARCHIVE_FILE_NAME);
    options.archivePath = archivePath;
    options.destDir = setupState.installDir;
    options.ownerWindow = owner;
    // A damaged archive must not install corrupted program files and report success.
    options.reportBadCrc = 1;
    // The progress dialog's drain serves the queue during the run, and its Cancel stops it.
    PlatformSetQueue(&progressQueue);
    int ok = ExtractArchive(&options) && options.result == 0;
    // Whatever the end, the name line shows the last entry named, not one still waiting.
    ShowPendingName(owner);
    return ok;
}

// 1 in a silent run (/S), the only one that exits with the code of its end: an interactive run
// always exits with 0, on which callers of old may rely.
static int silentRun;

static void TraceTime(const char *what)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    Trace("%s %04u-%02u-%02u %02u:%02u:%02u", what, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
          now.wSecond);
}

// The log ends with the exit code, the time and, last, the result: the code of the end's cause
// (in an interactive run too, which still exits with 0), what it means and the text that caused
// it. The run lets the next setup start.
static int EndRun(int code, const char *cause, const char *meaning = NULL)
{
    LetGoOfSetupMutex();
    int exitCode = silentRun ? code : 0;
    Trace("Exit code: %d", exitCode);
    TraceTime("Setup ended at");
    if (!meaning)
        meaning = DescribeExitCode(code);
    if (cause && cause[0])
        Trace("Result: %d, %s: %s", code, meaning, cause);
    else
        Trace("Result: %d, %s", code, meaning);
    FlushTraceLog();
    return exitCode;
}

// The run ended after a message: its code is the one of the message that ended it.
static int EndAfterMessage()
{
    return EndRun(ExitCodeForEnd(LastBoxId()), LastBoxText());
}

// /?: the switches in a box, which a silent run writes to the log instead (a silent run shows
// nothing, whoever asks: a deployment tool must never meet a box waiting for an answer).
static int ShowUsage()
{
    ShowMessageBox(NULL, MSG_USAGE, LoadMessage(MSG_USAGE), setupState.caption, MB_OK | MB_ICONINFORMATION);
    return EndRun(EXIT_INSTALLED, NULL, "the switches shown, nothing installed");
}

// Step 11 of a silent run: the folder's acceptance and the shell-extension step without the
// dialog, on the folder of /D or the suggestion, as if it had been confirmed with OK. A refusal,
// which would leave the dialog open for another try, ends the run: MSG_NOT_INSTALLED as after a
// cancel of the dialog.
static INT_PTR AcceptSilently()
{
    Trace("Silent run: the install-folder dialog is not shown; accepting %s", setupState.suggestedDir);
    if (!AcceptFolderText(setupState.suggestedDir, NULL))
        return MSG_NOT_INSTALLED;
    return PrepareShellExtensionFiles(NULL);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    // Before any library is loaded by name: a setup program runs from a download folder, where a
    // DLL planted beside it would otherwise run with the setup's rights.
    RestrictDllSearch();

    // The leading switches come first, so that the log sees the whole run and a wrong line changes
    // nothing. An interactive run goes on without a log that cannot be opened; a silent one, which
    // would tell nobody what happened, ends.
    LeadingSwitches switches;
    const char *rest = ReadLeadingSwitches(commandLine, &switches);
    silentRun = switches.silent;
    int logOpen = switches.logFile[0] && OpenTraceLog(switches.logFile);
    TraceTime("Setup started at");
    TraceLogHead(instance, commandLine);
    SetSilentBoxes(silentRun);
    if (silentRun) {
        Trace("Silent run");
        if (switches.logFile[0] && !logOpen) {
            return EndRun(EXIT_LOG_NOT_OPENED, switches.logFile);
        }
        if (switches.error[0] && !switches.showUsage) {
            Trace("%s", switches.error);
            return EndRun(EXIT_BAD_COMMAND_LINE, switches.error);
        }
    } else if (switches.error[0]) {
        Trace("%s (passed over)", switches.error);
    }

    // 1-4: instance, common controls, caption, arrow cursor.
    setupState.instance = instance;
    Trace("Setup has been started");
    InitCommonControls();
    LoadStringA(instance, MSG_CAPTION, setupState.caption, TK_CAPTION_CHARS);
    StartMessages(instance, setupState.caption);
    setupState.cursor = LoadCursorA(NULL, IDC_ARROW);
    SetCursor(setupState.cursor);
    if (switches.showUsage)
        return ShowUsage();

    // One setup at a time on the machine, from here to the end of the run: two runs would
    // write the same files and registrations, one of them over the other's half-made folder.
    if (!TakeSetupMutex()) {
        ShowMessage(NULL, MSG_ALREADY_RUNNING, MB_OK | MB_ICONINFORMATION);
        return EndAfterMessage();
    }

    // 5: start-up checks.
    if (!RunStartupChecks())
        return EndAfterMessage();

    // 6: command line.
    ReadCommandLine(rest);

    // 7: source folder and the setup program's own time stamp.
    Trace("Determining source directory");
    GetModuleFileNameA(instance, setupState.sourceDir, TK_PATH_CHARS);
    setupState.sourceDir[TK_PATH_CHARS - 1] = '\0';  // older systems leave a cut path unterminated
    FileExists(setupState.sourceDir, &setupState.findData);
    setupState.setupFileTime = setupState.findData.ftLastWriteTime;
    if (char *separator = FindLastSeparator(setupState.sourceDir))
        separator[1] = '\0';
    Trace("Source Directory is: %s", setupState.sourceDir);

    // 8-9: suggestion (which /D replaces: the dialog's field, or the folder a silent run takes),
    // meter class.
    SuggestInstallFolder();
    if (switches.installDir[0]) {
        lstrcpyA(setupState.suggestedDir, switches.installDir);
        Trace("Install folder from the command line: %s", setupState.suggestedDir);
    }
    Trace("registering control class");
    RegisterMeterClass(instance);

    // 10: volume label.
    Trace("Checking volume label");
    setupState.labelMatch = VolumeLabelMatches();

    // 11: install-folder dialog.
    INT_PTR choice;
    if (silentRun) {
        choice = AcceptSilently();
    } else {
        Trace("Displaying Welcome Dialog");
        choice = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_INSTALLTO), NULL, InstallDirDlgProc, 0);
    }
    // A dialog that cannot be created at all (-1) has accepted no folder: end as after a cancel.
    if (choice == MSG_NOT_INSTALLED || choice == -1) {
        UndoTransaction();
        ShowMessage(NULL, MSG_NOT_INSTALLED, MB_TASKMODAL | MB_ICONINFORMATION);
        // The user's Cancel, whatever box the dialog showed before it; a silent run's refusal is
        // the box that ended it.
        if (setupState.folderDialogCancelled)
            return EndRun(EXIT_ANSWER_STOPPED, "Cancel in the install-folder dialog");
        return EndAfterMessage();
    }
    if (choice == 0) {
        UndoTransaction();
        return EndAfterMessage();
    }
    Trace("Install folder: %s", setupState.installDir);

    // 12: progress dialog with the meter at 0 of totalKB / 10; a silent run creates it and never
    // shows it, so the extraction and the copy report to it as always.
    setupState.progressDialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), NULL, ProgressDlgProc, 0);
    if (!silentRun)
        ShowWindow(setupState.progressDialog, SW_SHOW);
    setupState.cursor = LoadCursorA(NULL, IDC_WAIT);
    setupState.savedCursor = SetCursor(setupState.cursor);
    if (!silentRun)
        UpdateWindow(setupState.progressDialog);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETPOS, 0, 0);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETRANGE, setupState.totalKB / 10, 0);
    Trace("Extracting %s", ARCHIVE_FILE_NAME);

    // 13-14: extraction, then the stamp time of the extracted main program whatever happened.
    int ok = ExtractSetupArchive(setupState.progressDialog);
    {
        char stampPath[FOLDER_FILE_CHARS];
        WIN32_FIND_DATAA stampData;
        memset(&stampData, 0, sizeof stampData);
        wsprintfA(stampPath, "%s%s", setupState.installDirSlash, MAIN_PROGRAM_STORED);
        FileExists(stampPath, &stampData);
        setupState.stampTime = stampData.ftLastWriteTime;
    }

    // 15-16: companion files; the meter shows a full bar in any case.
    if (ok) {
        Trace("Copying the companion files");
        ok = ProcessCompanionFiles(setupState.progressDialog, 1);
    }
    setupState.cursor = setupState.savedCursor;
    SetCursor(setupState.cursor);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETPOS, setupState.totalKB / 10, 0);

    // 17: the main program under its final name; on failure the progress dialog stays on screen
    // beside the closing message, and goes with it: WinMain leaves no window of its own behind.
    if (ok && !RenameFromUnderscore(setupState.installDirSlash, MAIN_PROGRAM_FILE)) {
        UndoTransaction();
        ShowMessage(NULL, MSG_NOT_INSTALLED, MB_ICONINFORMATION);
        DestroyWindow(setupState.progressDialog);
        return EndAfterMessage();
    }

    // 18-20.
    ShowWindow(setupState.progressDialog, SW_HIDE);
    DestroyWindow(setupState.progressDialog);
    if (!ok) {
        UndoTransaction();
        ShowMessage(NULL, MSG_NOT_INSTALLED, MB_TASKMODAL | MB_ICONINFORMATION);
        return EndAfterMessage();
    }
    if (!LaunchMainProgram())
        return EndAfterMessage();
    return EndRun(EXIT_INSTALLED, NULL);
}
