// Folder acceptance: what the OK button of the install-folder dialog runs.
#ifndef TK_ACCEPT_H
#define TK_ACCEPT_H

#include <windows.h>

#include "setup/run_end.h"

// The acceptance's decisions without the dialog: checks the folder text, handles a 16-bit copy,
// verifies the medium, sets installDir, installDirSlash and totalKB, makes the forecast of the
// archive's directory, the names and the free space (installdir/forecast.h), and enters or creates the
// folder. 1 when the folder is ready (it is then the current directory); 0 after a refusal, which
// has shown its one message, owned by owner (which may be none), with end filled (when not null),
// and 0 without a message or an end of its own when the dialog owner was cancelled during the help
// file's probe (FolderDialogCancelled, installdir/installdir_dlg.h).
int AcceptFolderText(const char *text, HWND owner, RunEnd *end);
// The OK handler: AcceptFolderText on the edit field's text, then disables the field, OK and
// Cancel and ends the dialog through PrepareShellExtension. Returns 0; a refusal leaves the dialog
// open, a cancel taken during the acceptance leaves the dialog's end at MSG_NOT_INSTALLED. A press
// while an acceptance is still running is ignored. The end filled is the RunEnd
// whose address the dialog was created with (DWLP_USER; none for 0).
int AcceptInstallDir(HWND dialog);
// True when the folder (with a trailing separator) holds a HELP_FILE_NAME (common/product.h) that
// cannot be opened exclusively for reading and writing within 250 ms.
bool IsFolderReadOnly(const char *folderSlash);

#endif
