// Start-up checks: system version, rights, running copies, tray launcher, File Manager extension.
#ifndef TK_STARTUP_CHECKS_H
#define TK_STARTUP_CHECKS_H

#include <windows.h>

#include "setup/run_end.h"

// 1 when the run may go on; 0 when it must end (the refusal has been shown, or the user cancelled),
// with end filled.
int RunStartupChecks(RunEnd *end);

// 1 when the system is accepted; 0 after MSG_WRONG_WINDOWS, owned by the given window.
int CheckWindowsVersion(HWND owner);
// The rule of CheckWindowsVersion on the answer of the version query: refused are a failed query,
// Win32s (platform 0) and Windows NT (platform 2) before 4.0; every other platform id is accepted.
bool IsWindowsVersionAccepted(BOOL queried, DWORD platformId, DWORD majorVersion);

// True when the user can read HKEY_CLASSES_ROOT "CLSID" but cannot write under it.
bool HasLimitedAccess();
// True when the key opens with the rights (it is closed again at once).
bool CanOpenKey(HKEY root, const char *subKey, REGSAM rights);
// True when a value could be written into root\subKey\child, or the child created and deleted again.
bool CanWriteUnderKey(HKEY root, const char *subKey, const char *child);

// 1 when no window of the main program is open, at once or after Retry; 0 after Cancel.
int WaitForNoRunningCopy();

// Tells the tray launcher to close when it announces itself and its window is its own.
void CloseTrayLauncher();
// The window recorded by the tray launcher, or 0 when none is recorded.
HWND GetTrayLauncherWindow();
// True when the window exists and belongs to the tray launcher's program (TRAY_LAUNCHER_PROGRAM),
// or when the system offers no way to tell which program owns a window.
bool IsTrayLauncherWindow(HWND window);

// 1 when the run may go on; 0 after MSG_FMX_BUSY with MSG_FMX_BUSY_STEPS.
int UnloadFileManagerExtension();

#endif
