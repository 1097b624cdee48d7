// File probes: existence, and exclusive read/write access once or for a time.
#ifndef TK_FILES_H
#define TK_FILES_H

#include <windows.h>

// True when at least one file matches the name or pattern; the first match fills the record.
bool FileExists(const char *name, WIN32_FIND_DATAA *record);
// True for a null or empty name, or when the file opens for reading and writing with exclusive sharing.
bool CanOpenExclusive(const char *name);
// Probes, draining the message queue and pausing between probes, until both files can be opened
// exclusively (CanOpenExclusive: an empty name counts as free; true) or the limit passes (false).
bool WaitExclusivePair(const char *nameA, const char *nameB, DWORD limitMs);
// WaitExclusivePair for one file.
bool WaitExclusive(const char *name, DWORD limitMs);

// Takes every waiting message off the thread's queue and dispatches it, without translating keys.
void DrainMessageQueue();
// Between two probes of a wait: returns when input or a message arrives for the thread, or after
// a few tens of milliseconds (at most remainingMs), so that a wait leaves the processor free.
void PauseBetweenProbes(DWORD remainingMs);

// The millisecond clock of the waits (GetTickCount). Tests replace it to make the counter wrap
// during a wait, which a real machine does only after 49.7 days, and to let the 16.5 s wait of
// the shell extension's DLLs pass in a second where its length is not what they look at.
typedef DWORD (WINAPI *TickSource)(void);
void SetTickSource(TickSource source);
DWORD WaitTicks();

#endif
