// The trace's two sinks: a test's hook and the log file, each written only when set.
#include "setup/trace.h"

#include <windows.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "common/names.h"
#include "unzip/unzip.h"

// The local time that starts each log line: "hh:mm:ss.mmm ".
const int LOG_TIME_CHARS = 13;
// A log line: the time, every character of a formatted trace line may double ("\n"), then CR LF.
const int LOG_LINE_CHARS = LOG_TIME_CHARS + 2 * FORMATTED_BUFFER_CHARS + 2;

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

void FlushTraceLog()
{
    if (traceLog != INVALID_HANDLE_VALUE)
        FlushFileBuffers(traceLog);
}

// One WriteFile per line, so that a line is never interleaved with another writer's; no flush
// here: a disk sync per line would cost more than the run's own writes (FlushTraceLog).
static void WriteLogLine(const char *line)
{
    char text[LOG_LINE_CHARS];
    SYSTEMTIME now;
    GetLocalTime(&now);
    DWORD length = wsprintfA(text, "%02u:%02u:%02u.%03u ", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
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
}

void TraceFileWritten(const char *path, HANDLE file)
{
    Trace("File written: %s (%lu bytes)", path, GetFileSize(file, NULL));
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
