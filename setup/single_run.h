// One setup at a time: the named mutex that a run holds from after its switches to its end.
#ifndef TK_SINGLE_RUN_H
#define TK_SINGLE_RUN_H

// Creates the mutex "Global\Tarvik Setup", which every session of the machine sees, or
// "Tarvik Setup" where the system takes no backslash in an object name (Windows 95 to ME and NT 4).
// 1 when this process holds it now (also when it held it already), 0 when another process does.
int TakeSetupMutex();
// Closes the mutex taken, if any: at the end of the run, just before the process exits (and so
// that a test that runs WinMain in its own process again starts as a new run would).
void LetGoOfSetupMutex();

#endif
