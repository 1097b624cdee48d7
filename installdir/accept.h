// Folder acceptance: what the OK button of the install-folder dialog runs.
#ifndef TK_ACCEPT_H
#define TK_ACCEPT_H

#include <windows.h>

// The acceptance's decisions without the dialog: checks the folder text, handles a 16-bit copy,
// verifies the medium, sets installDir, installDirSlash and totalKB, makes the forecast of the
// archive's directory, the names and the free space (installdir/forecast.h), and enters or creates the
// folder. 1 when the folder is ready (it is then the current directory); 0 after a refusal, which
// has shown its one message, owned by owner (which may be none), and 0 without a message when the
// dialog was cancelled during the help file's probe (setupState.folderDialogCancelled).
int AcceptFolderText(const char *text, HWND owner);
// The OK handler: AcceptFolderText on the edit field's text, then disables the field, OK and
// Cancel and ends the dialog through PrepareShellExtension. Returns 0; a refusal leaves the dialog
// open, a cancel taken during the acceptance leaves the dialog's end at MSG_NOT_INSTALLED. A press
// while an acceptance is still running is ignored.
int AcceptInstallDir(HWND dialog);
// True when the folder (with a trailing separator) holds a HELP_FILE_NAME (common/product.h) that
// cannot be opened exclusively for reading and writing within 250 ms.
bool IsFolderReadOnly(const char *folderSlash);

#endif
