// The run's steps that WinMain orders: the command line, the volume label, the silent acceptance
// of the folder and the extraction.
#include "setup/run.h"

#include <string.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/names.h"
#include "common/product.h"
#include "common/window_messages.h"
#include "installdir/accept.h"
#include "installdir/installdir_dlg.h"
#include "progress/companion.h"
#include "progress/meter.h"
#include "progress/progress_dlg.h"
#include "res/dialog.h"
#include "setup/exit_codes.h"
#include "setup/setup_state.h"
#include "setup/suggest.h"
#include "setup/trace.h"
#include "shellext/shellext.h"
#include "unzip/platform.h"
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

int ExtractSetupArchive(HWND owner, RunEnd *end)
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
    if (ok)
        return 1;
    if (options.result == UNZIP_RESULT_CANCELLED)
        return EndAfterMessage(end, MSG_CONFIRM_CANCEL);
    // The message of the engine's failure; one of no id (a password text) is fatal.
    return EndAfterMessage(end, options.messageId);
}

int AcceptFolderSilently(RunEnd *end)
{
    Trace("Silent run: the install-folder dialog is not shown; accepting %s", setupState.suggestedDir);
    if (!AcceptFolderText(setupState.suggestedDir, NULL, end))
        return MSG_NOT_INSTALLED;
    return PrepareShellExtensionFiles(NULL, end);
}

void NoteStampTime()
{
    char stampPath[FOLDER_FILE_CHARS];
    WIN32_FIND_DATAA stampData;
    memset(&stampData, 0, sizeof stampData);
    wsprintfA(stampPath, "%s%s", setupState.installDirSlash, MAIN_PROGRAM_STORED);
    FileExists(stampPath, &stampData);
    setupState.stampTime = stampData.ftLastWriteTime;
}

// The engine's boxes are the program's own (traced, not shown in a silent run) under the system's
// default caption; its failed creates and writes are noted for the exit code, its written files logged.
static void ShowEngineError(UnzipWindow owner, unsigned messageId, const char *text)
{
    ShowMessageText(static_cast<HWND>(owner), messageId, text, NULL, MB_ICONERROR | MB_OK);
}

static void TraceEngineFile(const char *path, void *file)
{
    TraceFileWritten(path, static_cast<HANDLE>(file));
}

static const PlatformProgram setupPlatform = {LoadMessage, ShowEngineError, NoteFailedCall, TraceEngineFile};

void StartSetupProgram(HINSTANCE instance)
{
    setupState.instance = instance;
    LoadStringA(instance, MSG_CAPTION, setupState.caption, TK_CAPTION_CHARS);
    StartMessages(instance, setupState.caption);
    // Before any use of the engine: the forecast loads its texts, the shell extension's files are
    // created through it, all before the extraction.
    PlatformSetProgram(&setupPlatform);
}

int ShowUsage()
{
    ShowMessageText(NULL, MSG_USAGE, LoadMessage(MSG_USAGE), setupState.caption, MB_OK | MB_ICONINFORMATION);
    return EndRun({0, RUN_INSTALLED}, NULL, "the switches shown, nothing installed");
}

void FindSourceFolder(HINSTANCE instance)
{
    Trace("Determining source directory");
    GetModuleFileNameA(instance, setupState.sourceDir, TK_PATH_CHARS);
    setupState.sourceDir[TK_PATH_CHARS - 1] = '\0';  // older systems leave a cut path unterminated
    FileExists(setupState.sourceDir, &setupState.findData);
    setupState.setupFileTime = setupState.findData.ftLastWriteTime;
    if (char *separator = FindLastSeparator(setupState.sourceDir))
        separator[1] = '\0';
    Trace("Source Directory is: %s", setupState.sourceDir);
}

void OfferInstallFolder(const char *commandLineFolder)
{
    SuggestInstallFolder();
    if (commandLineFolder[0]) {
        lstrcpyA(setupState.suggestedDir, commandLineFolder);
        Trace("Install folder from the command line: %s", setupState.suggestedDir);
    }
}

INT_PTR ChooseInstallFolder(HINSTANCE instance, RunEnd *end)
{
    if (IsSilentRun())
        return AcceptFolderSilently(end);
    Trace("Displaying Welcome Dialog");
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_INSTALLTO), NULL, InstallDirDlgProc,
                           reinterpret_cast<LPARAM>(end));
}

void OpenProgressDialog(HINSTANCE instance)
{
    setupState.progressDialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), NULL, ProgressDlgProc, 0);
    if (!IsSilentRun())
        ShowWindow(setupState.progressDialog, SW_SHOW);
    setupState.cursor = LoadCursorA(NULL, IDC_WAIT);
    setupState.savedCursor = SetCursor(setupState.cursor);
    if (!IsSilentRun())
        UpdateWindow(setupState.progressDialog);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETPOS, 0, 0);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETRANGE, setupState.totalKB / 10, 0);
}

int InstallFiles(RunEnd *end)
{
    Trace("Extracting %s", ARCHIVE_FILE_NAME);
    int ok = ExtractSetupArchive(setupState.progressDialog, end);
    NoteStampTime();  // whatever the extraction's end
    if (ok) {
        Trace("Copying the companion files");
        ok = ProcessCompanionFiles(setupState.progressDialog, COMPANION_COPY, end);
    }
    setupState.cursor = setupState.savedCursor;
    SetCursor(setupState.cursor);
    SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETPOS, setupState.totalKB / 10, 0);
    return ok;
}
