// The log's head: what a reader of the log needs to know about the run before its first step.
#ifndef TK_LOG_HEAD_H
#define TK_LOG_HEAD_H

#include <windows.h>

// The version of the running program's own version resource ("4.1.0.0"), read without
// VERSION.dll; "not known" when the resource is missing. text holds at least 24 characters.
void ReadOwnVersion(HINSTANCE instance, char *text, int chars);

// Traces the head (setup version, Windows version, user, whether the process is elevated, the
// medium folder and the command line) and flushes the log.
void TraceLogHead(HINSTANCE instance, const char *commandLine);

#endif
