// TakeSetupMutex.
#include "setup/single_run.h"

#include <windows.h>

#include "setup/trace.h"

static const char *const kMutexNames[] = {"Global\\Tarvik Setup", "Tarvik Setup"};

// Held from TakeSetupMutex to LetGoOfSetupMutex.
static HANDLE setupMutex;

void LetGoOfSetupMutex()
{
    if (setupMutex)
        CloseHandle(setupMutex);
    setupMutex = NULL;
}

int TakeSetupMutex()
{
    if (setupMutex)
        return 1;
    for (const char *name : kMutexNames) {
        HANDLE mutex = CreateMutexA(NULL, FALSE, name);
        DWORD error = GetLastError();
        if (mutex && error == ERROR_ALREADY_EXISTS) {
            CloseHandle(mutex);
            Trace("Another setup holds %s", name);
            return 0;
        }
        if (mutex) {
            setupMutex = mutex;
            Trace("One setup at a time: holding %s", name);
            return 1;
        }
        // A mutex of that name made by another user's run, whose rights do not let this one open it.
        if (error == ERROR_ACCESS_DENIED) {
            Trace("Another setup holds %s", name);
            return 0;
        }
    }
    // No mutex can be made at all (a system without named objects): the run goes on unguarded.
    Trace("No mutex could be created (error %lu)", GetLastError());
    return 1;
}
