// The trace hook: formats and forwards trace lines in trace builds, does nothing otherwise.
#include "setup/trace.h"

#include <windows.h>
#include <stdarg.h>

#ifdef TK_TRACE
static TraceHook traceHook;

void SetTraceHook(TraceHook hook)
{
    traceHook = hook;
}

void Trace(const char *format, ...)
{
    // wvsprintfA writes at most 1024 characters, the terminator included.
    char line[1024 + 8] = "tk: ";
    va_list args;
    va_start(args, format);
    wvsprintfA(line + 4, format, args);
    va_end(args);
    if (traceHook)
        traceHook(line + 4);
    lstrcatA(line, "\n");
    OutputDebugStringA(line);
}
#else
void SetTraceHook(TraceHook) {}
void Trace(const char *, ...) {}
#endif
