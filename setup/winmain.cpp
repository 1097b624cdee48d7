// WinMain: the order of a setup run, from the start-up checks to the hand-off.
#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/names.h"
#include "common/window_messages.h"
#include "dialog.h"
#include "installdir/installdir_dlg.h"
#include "progress/companion.h"
#include "progress/meter.h"
#include "progress/progress_dlg.h"
#include "setup/handoff.h"
#include "setup/run.h"
#include "setup/setup_state.h"
#include "setup/startup_checks.h"
#include "setup/suggest.h"
#include "setup/switches.h"
#include "setup/trace.h"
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
    // sourceDir holds at most 259 characters, so the path needs 8 more than a name buffer;
    // the engine refuses a path that does not fit its own buffers.
    char archivePath[TK_PATH_CHARS + 8];
    wsprintfA(archivePath, "%ssetup.tk", setupState.sourceDir);
    options.archivePath = archivePath;
    options.destDir = setupState.installDir;
    options.ownerWindow = owner;
    // A damaged archive must not install corrupted program files and report success.
    options.reportBadCrc = 1;
    return ExtractArchive(&options) && options.result == 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    // The leading switches come first, so that the log sees the whole run. This interactive run
    // goes on without a log that cannot be opened.
    LeadingSwitches switches;
    const char *rest = ReadLeadingSwitches(commandLine, &switches);
    if (switches.logFile[0])
        OpenTraceLog(switches.logFile);

    // 1-4: instance, common controls, caption, arrow cursor.
    setupState.instance = instance;
    Trace("Setup has been started");
    InitCommonControls();
    LoadStringA(instance, MSG_CAPTION, setupState.caption, TK_CAPTION_CHARS);
    StartMessages(instance, setupState.caption);
    setupState.cursor = LoadCursorA(NULL, IDC_ARROW);
    SetCursor(setupState.cursor);

    // 5: start-up checks.
    if (!RunStartupChecks())
        return 0;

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

    // 8-9: suggestion, meter class.
    SuggestInstallFolder();
    Trace("registering control class");
    RegisterMeterClass(instance);

    // 10: volume label.
    Trace("Checking volume label");
    setupState.labelMatch = VolumeLabelMatches();

    // 11: install-folder dialog.
    Trace("Displaying Welcome Dialog");
    INT_PTR choice = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_INSTALLTO), NULL, InstallDirDlgProc, 0);
    // A dialog that cannot be created at all (-1) has accepted no folder: end as after a cancel.
    if (choice == MSG_NOT_INSTALLED || choice == -1) {
        ShowMessage(NULL, MSG_NOT_INSTALLED, MB_TASKMODAL | MB_ICONINFORMATION);
        return 0;
    }
    if (choice == 0)
        return 0;

    // 12: progress dialog with the meter at 0 of totalKB / 10.
    setupState.progressDialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), NULL, ProgressDlgProc, 0);
    ShowWindow(setupState.progressDialog, SW_SHOW);
    setupState.cursor = LoadCursorA(NULL, IDC_WAIT);
    setupState.savedCursor = SetCursor(setupState.cursor);
    UpdateWindow(setupState.progressDialog);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETPOS, 0, 0);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETRANGE, setupState.totalKB / 10, 0);

    // 13-14: extraction, then the stamp time of the extracted main program whatever happened.
    int ok = ExtractSetupArchive(setupState.progressDialog);
    {
        char stampPath[TK_PATH_CHARS + 16];
        WIN32_FIND_DATAA stampData;
        memset(&stampData, 0, sizeof stampData);
        wsprintfA(stampPath, "%starvik32.ex_", setupState.installDirSlash);
        FileExists(stampPath, &stampData);
        setupState.stampTime = stampData.ftLastWriteTime;
    }

    // 15-16: companion files; the meter shows a full bar in any case.
    if (ok)
        ok = ProcessCompanionFiles(setupState.progressDialog, 1);
    setupState.cursor = setupState.savedCursor;
    SetCursor(setupState.cursor);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETPOS, setupState.totalKB / 10, 0);

    // 17: the main program under its final name; on failure the progress dialog stays on screen.
    if (ok && !RenameFromUnderscore(setupState.installDirSlash, "TARVIK32.EXE")) {
        ShowMessage(NULL, MSG_NOT_INSTALLED, MB_ICONINFORMATION);
        return 0;
    }

    // 18-20.
    ShowWindow(setupState.progressDialog, SW_HIDE);
    DestroyWindow(setupState.progressDialog);
    if (!ok) {
        ShowMessage(NULL, MSG_NOT_INSTALLED, MB_TASKMODAL | MB_ICONINFORMATION);
        return 0;
    }
    LaunchMainProgram();
    return 0;
}
