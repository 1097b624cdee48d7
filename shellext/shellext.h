// Shell-extension components: the stub DLL in the install folder, the waits for the extension's
// DLLs, the turn-off path, and the product files that must not be in use.
#ifndef TK_SHELLEXT_H
#define TK_SHELLEXT_H

#include <windows.h>

#include "setup/run_end.h"
#include "shellext/registration.h"

// The decisions of the shell-extension step, with or without the install-folder dialog (null).
// The waiting texts go to the dialog's ID_INFOTEXT and ID_PROMPTTEXT when there is one; message
// boxes are owned by it. Returns IDOK (go on), MSG_NOT_INSTALLED (show 1006 and end) or 0 (the
// extension was turned off; end without a further message); other than IDOK, with end filled
// (when not null).
int PrepareShellExtensionFiles(HWND dialog, RunEnd *end);
// The dialog layer: ends the install-folder dialog with the outcome of PrepareShellExtensionFiles.
void PrepareShellExtension(HWND dialog, RunEnd *end);

// The product files that must not be in use in the install folder, ending with an empty name.
extern const char *const InUseFiles[];
// Index into InUseFiles of the first file in the install folder that exists and is in use, or -1.
int FindFileInUse();

#endif
