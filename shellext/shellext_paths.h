// Names and path buffers of the shell extension's files in the install folder.
#ifndef TK_SHELLEXT_PATHS_H
#define TK_SHELLEXT_PATHS_H

#include "setup/setup_state.h"

#define STUB_FILE_NAME "TKSHLSTB.DLL"
#define WORKER_FILE_NAME "tkshlex1.dll"
// installDirSlash (at most TK_PATH_CHARS - 1 characters) followed by a file name of the product:
// the longest name, "tkshlex1.dll", has 12 characters.
#define SHELLEXT_PATH_CHARS (TK_PATH_CHARS + 16)

#endif
