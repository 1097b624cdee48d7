// The trace's two sinks: a test's hook and the log file, each written only when set.
#include "setup/trace.h"

#include <windows.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "common/messages.h"
#include "common/names.h"
#include "unzip/unzip.h"

// A log line: every character of a formatted trace line may double ("\n"), then CR LF.
#define LOG_LINE_CHARS (2 * FORMATTED_BUFFER_CHARS + 2)

static TraceHook traceHook;
static HANDLE traceLog = INVALID_HANDLE_VALUE;

void SetTraceHook(TraceHook hook)
{
    traceHook = hook;
}

void CloseTraceLog()
{
    if (traceLog != INVALID_HANDLE_VALUE)
        CloseHandle(traceLog);
    traceLog = INVALID_HANDLE_VALUE;
}

int OpenTraceLog(const char *path)
{
    static int closeAtExit;
    CloseTraceLog();
    // A device (COM1, AUX, PRN...) is no log: the run would write to a port, and could block on
    // one without a peer.
    const char *separator = FindLastSeparator(path);
    const char *last = separator ? separator + 1 : path;
    if (IsDeviceName(last, strlen(last)))
        return 0;
    // Others may read the log while the run writes it; a second run appends to the same file.
    traceLog = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (traceLog == INVALID_HANDLE_VALUE)
        return 0;
    if (!closeAtExit) {
        closeAtExit = 1;
        atexit(CloseTraceLog);
    }
    return 1;
}

static void WriteLogLine(const char *line)
{
    char text[LOG_LINE_CHARS];
    DWORD length = 0;
    for (const char *p = line; *p; ++p) {
        if (*p == '\n') {
            text[length++] = '\\';
            text[length++] = 'n';
        } else if (*p != '\r') {
            text[length++] = *p;
        }
    }
    text[length++] = '\r';
    text[length++] = '\n';
    DWORD written;
    WriteFile(traceLog, text, length, &written, NULL);
    FlushFileBuffers(traceLog);
}

void Trace(const char *format, ...)
{
    if (!traceHook && traceLog == INVALID_HANDLE_VALUE)
        return;
    char line[FORMATTED_BUFFER_CHARS];
    va_list args;
    va_start(args, format);
    wvsprintfA(line, format, args);
    va_end(args);
    if (traceHook)
        traceHook(line);
    if (traceLog != INVALID_HANDLE_VALUE)
        WriteLogLine(line);
}
