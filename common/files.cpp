// FileExists, CanOpenExclusive and WaitExclusive.
#include "common/files.h"

static TickSource tickSource = GetTickCount;

void SetTickSource(TickSource source)
{
    tickSource = source ? source : GetTickCount;
}

bool FileExists(const char *name, WIN32_FIND_DATAA *record)
{
    HANDLE search = FindFirstFileA(name, record);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

static bool TryExclusiveOpen(const char *name)
{
    HFILE file = _lopen(name, OF_READWRITE | OF_SHARE_EXCLUSIVE);
    if (file == HFILE_ERROR)
        return false;
    _lclose(file);
    return true;
}

bool CanOpenExclusive(const char *name)
{
    if (!name || !*name)
        return true;
    return TryExclusiveOpen(name);
}

bool WaitExclusive(const char *name, DWORD limitMs)
{
    // Elapsed time is taken as an unsigned difference, which stays right when the counter wraps
    // around between the start and a later probe.
    DWORD start = tickSource();
    for (;;) {
        if (tickSource() - start >= limitMs)
            return false;
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        if (TryExclusiveOpen(name))
            return true;
    }
}
