// How a run ends: the exit codes of a silent run, one for each kind of end a deployment tool acts
// on; the kind of end of each message; silent mode; the log's closing lines.
#ifndef TK_EXIT_CODES_H
#define TK_EXIT_CODES_H

#include <windows.h>

#include "setup/run_end.h"

struct LeadingSwitches;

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

// Fill end (when not null) and return 0, the result of a step that ends the run.
// EndOfKind: the kind given, after messageId (0 for none).
int EndOfKind(RunEnd *end, RunEndKind kind, UINT messageId);
// EndAfterMessage: after messageId, of the kind that message ends a run with; a failed create or
// write is classed by the system error noted for it (NoteFailedCall), a message of no known end is
// fatal.
int EndAfterMessage(RunEnd *end, UINT messageId);

// The exit code of an end (RUN_INSTALLED gives EXIT_INSTALLED).
int ExitCodeOfEnd(const RunEnd &end);

// Notes the system error of a create, write or move that failed (GetLastError right after it),
// for the box that reports it; 0 clears it.
void NoteFailedCall(DWORD error);

// Silent mode (/S): no box is shown (ShowMessageText takes the answer that changes nothing) and the
// run exits with the code of its end; an interactive run exits with 0.
void SetSilentRun(int silent);
int IsSilentRun();

// Traces "WHAT yyyy-mm-dd hh:mm:ss" in local time.
void TraceTime(const char *what);

// The run's last act: lets the next setup start, traces the exit code, the time and the result
// (the code of the end in an interactive run too, its meaning, DescribeExitCode unless given, and
// the cause when there is one), flushes the log and returns the exit code.
int EndRun(const RunEnd &end, const char *cause, const char *meaning = NULL);
// After the leading switches: an interactive run goes on, passing over what is wrong in them (and
// without a log that cannot be opened); a silent one, which would tell nobody what happened, ends
// on a log that cannot be opened or a wrong line. 1 to go on; 0 when the run has ended, with
// *exitCode its exit code.
int GoOnAfterSwitches(const LeadingSwitches &switches, int logOpen, int *exitCode);
// EndRun with the text of the last box shown as the cause.
int EndRunAfterBox(const RunEnd &end);
// Shows the closing MSG_NOT_INSTALLED with the style, then EndRunAfterBox as of before it: the
// closing box is never the cause.
int EndRunNotInstalled(const RunEnd &end, UINT style);

// What an exit code means, in a few words for the log's result line ("the medium is damaged").
const char *DescribeExitCode(int code);

#endif
