// File probes: existence, and exclusive read/write access once or for a time.
#ifndef TK_FILES_H
#define TK_FILES_H

#include <windows.h>

// True when at least one file matches the name or pattern; the first match fills the record.
bool FileExists(const char *name, WIN32_FIND_DATAA *record);
// True for a null or empty name, or when the file opens for reading and writing with exclusive sharing.
bool CanOpenExclusive(const char *name);
// Polls, draining the message queue, until an exclusive open succeeds (true) or the limit passes (false).
bool WaitExclusive(const char *name, DWORD limitMs);

// The millisecond clock of WaitExclusive. Tests replace it to make the counter wrap during a wait,
// which a real machine does only after 49.7 days.
typedef DWORD (WINAPI *TickSource)(void);
void SetTickSource(TickSource source);

#endif
