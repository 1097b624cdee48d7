// The run sequence.
#ifndef TK_RUN_H
#define TK_RUN_H

#include <windows.h>

// 1 when "setup.tk" was extracted completely, 0 otherwise.
int ExtractSetupArchive(HWND owner);

#endif
