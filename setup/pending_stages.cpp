// Stages of the run that are not built yet, each doing the least that lets the run go on.
// A stage's entry leaves this file when the stage itself lands.
#include <windows.h>
#include <direct.h>
#include <string.h>

#include "common/files.h"
#include "common/folders.h"
#include "common/names.h"
#include "dialog.h"
#include "installdir/accept.h"
#include "progress/companion.h"
#include "setup/setup_state.h"
#include "setup/suggest.h"
#include "shellext/shellext.h"

void SuggestInstallFolder() {}  // keeps the initial "C:\Tarvik"

int HasNo16BitCopy(const char *) { return 1; }

// Takes the folder as typed, creates it when changing into it fails, counts the archive's size as
// the work to do, and ends the dialog through the shell-extension step.
int AcceptInstallDir(HWND dialog)
{
    GetDlgItemTextA(dialog, ID_DESTPATH, setupState.installDir, TK_PATH_CHARS - 1);
    lstrcpyA(setupState.installDirSlash, setupState.installDir);
    EnsureTrailingSlash(setupState.installDirSlash);
    if (_chdir(setupState.installDir) != 0) {
        char folder[TK_PATH_CHARS];
        lstrcpyA(folder, setupState.installDir);
        MakeDirPath(folder);
        _chdir(setupState.installDir);
    }
    char archive[TK_PATH_CHARS + 8];
    wsprintfA(archive, "%ssetup.tk", setupState.sourceDir);
    setupState.totalKB = FileExists(archive, &setupState.findData) ? setupState.findData.nFileSizeLow >> 10 : 0;
    PrepareShellExtension(dialog);
    return 0;
}

int ProcessCompanionFiles(HWND, int) { return 1; }

