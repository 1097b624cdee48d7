// Trace: the run's log of its steps, compiled into every build and written only where a sink is set.
// With the run record (setup/setup_state.h) it is the ground floor that every subsystem may include;
// this header includes none of the program's, and the trace does not use the messages, which trace
// through it.
#ifndef TK_TRACE_H
#define TK_TRACE_H

#include <windows.h>

// wvsprintfA writes at most 1024 characters, the terminator included.
const int FORMATTED_BUFFER_CHARS = 1024;

// Formats like wsprintfA (at most 1,023 characters) and hands the line to each sink that is set:
// the hook of a test, and the log file of /LOG=FILE. With neither set it does nothing.
void Trace(const char *format, ...);

// Tests may install a hook that receives every formatted trace line as it is; null removes it.
typedef void (*TraceHook)(const char *line);
void SetTraceHook(TraceHook hook);

// Opens the file at path (absolute) for appending as the log sink: each trace line is written at
// once, with one WriteFile, after the local time "hh:mm:ss.mmm ", a line break inside it written
// as the two characters "\n", so that one trace line is one log line ending in CR LF. Replaces a log opened before; the log is closed at
// process exit. Returns 0, leaving no log set, when the file cannot be opened or its last
// component names a device (the engine's IsDeviceName).
int OpenTraceLog(const char *path);
void CloseTraceLog();

// Makes what the log holds so far durable: called after the log's head, each message box and the
// result line, the points a reader of a killed run's log needs.
void FlushTraceLog();

// The log's line for a file the run has written: "File written: PATH (N bytes)", the size read
// from the open handle.
void TraceFileWritten(const char *path, HANDLE file);

#endif
