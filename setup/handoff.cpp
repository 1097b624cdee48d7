// Hand-off: the main program put in place under its final name, and started with "/install".
#include <windows.h>
#include <direct.h>

#include "common/messages.h"
#include "common/product.h"
#include "setup/exit_codes.h"
#include "setup/handoff.h"
#include "setup/setup_state.h"
#include "setup/trace.h"
#include "setup/transaction.h"
#include "shellext/shellext.h"

namespace {
// A command holds the folder, the name, the switches and the install file whole: two path texts
// and 64 characters for the name, quotes and switches.
const int kCommandChars = 2 * TK_PATH_CHARS + 64;

// WinExec reports a start with a value of 32 or more.
bool Started(UINT result)
{
    return result >= 32;
}
}  // namespace

int RenameFromUnderscore(const char *folderSlash, const char *finalName, RunEnd *end)
{
    // The folder followed by the name, cut at the buffer's end: a cut path cannot be moved to and
    // is reported as any other failed move.
    char finalPath[FOLDER_FILE_CHARS];
    lstrcpynA(finalPath, folderSlash, FOLDER_FILE_CHARS);
    int folderLength = lstrlenA(finalPath);
    lstrcpynA(finalPath + folderLength, finalName, FOLDER_FILE_CHARS - folderLength);
    char extractedPath[FOLDER_FILE_CHARS];
    lstrcpyA(extractedPath, finalPath);
    int length = lstrlenA(extractedPath);
    if (length > 0)
        extractedPath[length - 1] = '_';
    // The rename is the installation's commit. An earlier main program is moved aside, to come
    // back if the rename fails; MoveFileA fails rather than replace. A name that is not a plain
    // file of the folder (a link) is replaced itself by MoveFileExA, never moved or deleted
    // through its name; over a folder that fails too.
    BeginCommit();
    int asideDone = SetAside(finalPath);
    DWORD asideError = asideDone ? 0 : GetLastError();
    BOOL moved = asideDone ? MoveFileA(extractedPath, finalPath)
                           : MoveFileExA(extractedPath, finalPath, MOVEFILE_REPLACE_EXISTING);
    if (moved) {
        FinishCommit();
        return 1;
    }
    NoteFailedCall(asideError && asideError != ERROR_FILE_NOT_FOUND ? asideError : GetLastError());
    ShowFormattedMessage(setupState.progressDialog, MSG_CANNOT_OPEN_FOR_WRITING, MB_ICONERROR, finalPath);
    DeleteFileA(extractedPath);
    return EndAfterMessage(end, MSG_CANNOT_OPEN_FOR_WRITING);
}

int LaunchMainProgram(RunEnd *end)
{
    const char *letter = setupState.labelMatch ? "R" : "S";
    char command[kCommandChars];
    // The program's path is quoted: unquoted, a folder with a space such as "C:\Program Files"
    // makes the system try "C:\Program.exe" first, which whoever can write C:\ would provide.
    wsprintfA(command, "\"%s%s\" /install%s /f:\"%s\"", setupState.installDirSlash, MAIN_PROGRAM_FILE, letter,
              setupState.setupInstallFile);
    _chdir(setupState.installDir);
    RemoveShellRegistration();
    Trace("Starting %s", command);
    if (Started(WinExec(command, SW_SHOW)))
        return 1;
    // The second try names the program in the current folder, the install folder: a bare name
    // would also be looked for in the setup's own folder, the system folders and PATH.
    wsprintfA(command, ".\\%s /install%s /f:\"%s\"", MAIN_PROGRAM_FILE, letter, setupState.setupInstallFile);
    Trace("Starting %s", command);
    if (Started(WinExec(command, SW_SHOW)))
        return 1;
    char text[FOLDER_FILE_CHARS + 16];
    wsprintfA(text, LoadMessage(MSG_ERROR_RUNNING), setupState.installDirSlash, MAIN_PROGRAM_FILE);
    ShowMessageText(NULL, MSG_ERROR_RUNNING, text, NULL, MB_OK);
    return EndOfKind(end, RUN_NOT_STARTED, MSG_ERROR_RUNNING);
}
