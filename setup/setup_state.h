// Run-wide state of the setup: one record for the life of the process. With the trace
// (setup/trace.h) it is the ground floor that every subsystem may include; it includes no other
// header of the program.
#ifndef TK_SETUP_STATE_H
#define TK_SETUP_STATE_H

#include <windows.h>

// Every folder and file text of the program lives in a buffer of this many characters, the
// terminator included: MAX_PATH (260), what the Win32 calls that fill them need (module name,
// shell browser, GetFullPathNameA). The engine's path buffers are as large (unzip/unzip_state.h),
// so that any folder accepted here fits there.
const int TK_PATH_CHARS = MAX_PATH;
// A folder in slash form followed by a file name, each of at most TK_PATH_CHARS - 1 characters.
const int FOLDER_FILE_CHARS = 2 * TK_PATH_CHARS;
// The caption is loaded with this limit, the terminator included.
const int TK_CAPTION_CHARS = 29;

struct SetupState {
    HINSTANCE instance;                     // the setup program's own module
    char caption[TK_CAPTION_CHARS];         // MSG_CAPTION: title of the dialogs, caption of the boxes
    HCURSOR cursor;                         // cursor of the current stage
    HCURSOR savedCursor;                    // cursor current when the hourglass was set
    char setupInstallFile[TK_PATH_CHARS];   // the text after "-argv0"
    char sourceDir[TK_PATH_CHARS];          // folder of the running setup program, slash form
    FILETIME setupFileTime;                 // last-write time of the setup program's file
    char suggestedDir[TK_PATH_CHARS];       // folder offered in the install-folder dialog
    int labelMatch;                         // the medium's volume label passed the label test
    char installDir[TK_PATH_CHARS];         // the accepted install folder
    char installDirSlash[TK_PATH_CHARS];    // installDir with a trailing backslash
    DWORD totalKB;                          // total work: bytes while summed, then whole KiB
    WIN32_FIND_DATAA findData;              // scratch record that FileExists fills for its callers
    FILETIME stampTime;                     // last-write time of the extracted "tarvik32.ex_"
    HWND progressDialog;                    // the progress dialog (keeps its value after destruction)
    int cancelRequested;                    // the user confirmed Cancel in the progress dialog
    int stubCurrent;                        // the installed shell-extension stub is the carried version
    DWORD bytesCopied;                      // bytes copied by the companion-file copy
    DWORD lastReported;                     // bytesCopied at the last meter update
};

extern SetupState setupState;

// Puts the record back to its state at program start (zero, suggestedDir "C:\Tarvik").
void ResetSetupState();

#endif
