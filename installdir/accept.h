// Folder acceptance: what the OK button of the install-folder dialog runs.
#ifndef TK_ACCEPT_H
#define TK_ACCEPT_H

#include <windows.h>

// Returns 0 always; either leaves the dialog open or ends it through PrepareShellExtension.
int AcceptInstallDir(HWND dialog);

#endif
