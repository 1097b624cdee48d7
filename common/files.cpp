// FileExists, CanOpenExclusive, WaitExclusive and the pacing of the waits.
#include "common/files.h"

// A wait probes again at least this often; input wakes it sooner.
const DWORD PROBE_PAUSE_MS = 30;

static TickSource tickSource = GetTickCount;

void SetTickSource(TickSource source)
{
    tickSource = source ? source : GetTickCount;
}

DWORD WaitTicks()
{
    return tickSource();
}

bool FileExists(const char *name, WIN32_FIND_DATAA *record)
{
    HANDLE search = FindFirstFileA(name, record);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

bool CanOpenExclusive(const char *name)
{
    if (!name || !*name)
        return true;
    HFILE file = _lopen(name, OF_READWRITE | OF_SHARE_EXCLUSIVE);
    if (file == HFILE_ERROR)
        return false;
    _lclose(file);
    return true;
}

void DrainMessageQueue()
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

void PauseBetweenProbes(DWORD remainingMs)
{
    MsgWaitForMultipleObjects(0, NULL, FALSE, remainingMs < PROBE_PAUSE_MS ? remainingMs : PROBE_PAUSE_MS,
                              QS_ALLINPUT);
}

bool WaitExclusivePair(const char *nameA, const char *nameB, DWORD limitMs)
{
    // Elapsed time is taken as an unsigned difference, which stays right when the counter wraps
    // around between the start and a later probe.
    DWORD start = tickSource();
    for (;;) {
        if (tickSource() - start >= limitMs)
            return false;
        DrainMessageQueue();
        if (CanOpenExclusive(nameA) && CanOpenExclusive(nameB))
            return true;
        DWORD elapsed = tickSource() - start;
        if (elapsed < limitMs)
            PauseBetweenProbes(limitMs - elapsed);
    }
}

bool WaitExclusive(const char *name, DWORD limitMs)
{
    return WaitExclusivePair(name, "", limitMs);
}
