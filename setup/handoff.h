// Hand-off: the main program under its final name, and its start with "/install".
#ifndef TK_HANDOFF_H
#define TK_HANDOFF_H

#include "setup/run_end.h"

// 1 when the file stands under its final name; 0 after message MSG_CANNOT_OPEN_FOR_WRITING, with
// end filled (the kind by the failed move's system error).
int RenameFromUnderscore(const char *folderSlash, const char *finalName, RunEnd *end);
// 1 when the main program was started; 0 after the box "Error running ...", with end filled.
int LaunchMainProgram(RunEnd *end);

#endif
