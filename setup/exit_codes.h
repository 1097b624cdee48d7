// The exit codes of a silent run: one for each kind of end a deployment tool acts on.
#ifndef TK_EXIT_CODES_H
#define TK_EXIT_CODES_H

#include <windows.h>

// The product was installed and its main program started.
const int EXIT_INSTALLED = 0;
// Windows Installer's codes, which deployment tools already act on.
const int EXIT_ANSWER_STOPPED = 1602;    // a question's answer stopped the run (No to removing the 16-bit copy)
const int EXIT_FATAL = 1603;             // a failure of no other kind (memory, an unknown end)
const int EXIT_IN_USE = 1618;            // the product, its shell extension or a product file in use: retry later
const int EXIT_MEDIUM_DAMAGED = 1620;    // the medium is incomplete or damaged
const int EXIT_SYSTEM_REFUSED = 1625;    // the system or the user's rights are refused
const int EXIT_LOG_NOT_OPENED = 1622;    // the log of /LOG= cannot be opened
const int EXIT_BAD_COMMAND_LINE = 1639;  // the command line is wrong
// Win32 codes where no installer code fits.
const int EXIT_FOLDER_REFUSED = 267;     // ERROR_DIRECTORY: the folder is invalid or cannot be written
const int EXIT_DISK_FULL = 112;          // ERROR_DISK_FULL: the disk is full or a write failed
const int EXIT_NOT_STARTED = 1627;       // ERROR_FUNCTION_FAILED: installed, but the main program did not start

// The exit code of a run that ended after the message lastBoxId (LastBoxId), other than by success.
// A failed create or write is classed by the system error noted for it (NoteFailedCall).
int ExitCodeForEnd(UINT lastBoxId);

// Notes the system error of a create, write or move that failed (GetLastError right after it),
// for the box that reports it; 0 clears it.
void NoteFailedCall(DWORD error);

// What an exit code means, in a few words for the log's result line ("the medium is damaged").
const char *DescribeExitCode(int code);

#endif
