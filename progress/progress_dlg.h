// The modeless progress dialog and the workers' queue drain.
#ifndef TK_PROGRESS_DLG_H
#define TK_PROGRESS_DLG_H

#include <windows.h>

#include "unzip/platform.h"

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Dispatches every waiting message of the thread; returns setupState.cancelRequested.
int PumpMessages();
// The engine's queue drain and cancel for its Win32 side (PlatformSetQueue): PumpMessages, and
// setupState.cancelRequested between two drains.
extern const PlatformQueue progressQueue;
// Sets the dialog's meter to the work done: the position the extraction's last UM_PROGRESS to the
// dialog reached, and on top of it the companion copy's whole units (setupState.bytesCopied /
// METER_UNIT_BYTES), so that it never runs backwards.
void ShowWorkDone(HWND dialog);
// Shows the name of the file being written in the dialog's name line (null: an empty line): at
// once when the line has not been set for 20 ms (GetTickCount), otherwise as the pending name that
// the next UM_PROGRESS or PumpMessages after that time shows. The engine's names and the companion
// copy's all go through here.
void ShowFileName(HWND dialog, const char *name);
// Shows the pending name now, if there is one: before a box owned by the dialog, and at the end of
// the extraction and of the companion copy, so that the line shows the last name given.
void ShowPendingName(HWND dialog);

#endif
