// Shell-extension components and registrations.
#ifndef TK_SHELLEXT_H
#define TK_SHELLEXT_H

#include <windows.h>

// Ends the install-folder dialog with IDOK, MSG_NOT_INSTALLED or 0.
void PrepareShellExtension(HWND dialog);
// Deletes the shell extension's registry keys; always 1.
int RemoveShellRegistration();

#endif
