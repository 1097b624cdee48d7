// Trace: a developer's log of the run's steps, compiled to nothing in the shipped build.
#ifndef TK_TRACE_H
#define TK_TRACE_H

// Formats like wsprintfA. With TK_TRACE defined, each line goes to OutputDebugStringA,
// prefixed "tk: " (visible with WINEDEBUG=+debugstr or a debugger), and to the hook below.
void Trace(const char *format, ...);

// Tests may install a hook that receives every formatted trace line (TK_TRACE builds only).
typedef void (*TraceHook)(const char *line);
void SetTraceHook(TraceHook hook);

#endif
