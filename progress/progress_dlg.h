// The modeless progress dialog and the workers' queue drain.
#ifndef TK_PROGRESS_DLG_H
#define TK_PROGRESS_DLG_H

#include <windows.h>

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Dispatches every waiting message of the thread; returns setupState.cancelRequested.
int PumpMessages();
// Sets the meter to the work done: the position the extraction reached, and on top of it the
// companion copy's whole units (setupState.bytesCopied / METER_UNIT_BYTES), so that it never runs
// backwards.
void ShowWorkDone();

#endif
