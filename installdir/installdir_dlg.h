// The install-folder dialog with its optional folder browser.
#ifndef TK_INSTALLDIR_DLG_H
#define TK_INSTALLDIR_DLG_H

#include <windows.h>

INT_PTR CALLBACK InstallDirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);

#endif
