// The install-folder dialog with its optional folder browser.
#ifndef TK_INSTALLDIR_DLG_H
#define TK_INSTALLDIR_DLG_H

#include <windows.h>

INT_PTR CALLBACK InstallDirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// True once Cancel, Esc or the close box has ended the dialog: an acceptance whose wait dispatched
// it stops there and leaves the dialog's end as it is.
bool FolderDialogCancelled(HWND dialog);
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);

// The shell library that the dialog takes its folder browser from: by default Shell32.dll of the
// system folder. A test passes the full path of a library that stands for an older system's shell,
// since the system folder of the shared test prefix cannot be changed for one program; null
// restores the default. Takes effect before the first dialog of the process initialises.
void UseShellLibrary(const char *path);

#endif
