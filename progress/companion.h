// Companion files: verified against the setup's time stamp and sized (mode 0), or copied (other modes).
#ifndef TK_COMPANION_H
#define TK_COMPANION_H

#include <windows.h>

// 1 when every file passed (and, in copy mode, was copied); 0 after a failure or a cancel.
int ProcessCompanionFiles(HWND owner, int mode);

#endif
