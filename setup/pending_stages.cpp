// Stages of the run that are not built yet, each doing the least that lets the run go on.
// A stage's entry leaves this file when the stage itself lands.
#include <windows.h>

#include "installdir/accept.h"
#include "installdir/installdir_dlg.h"
#include "progress/companion.h"
#include "progress/meter.h"
#include "progress/progress_dlg.h"
#include "setup/handoff.h"
#include "setup/setup_state.h"
#include "setup/startup_checks.h"
#include "setup/suggest.h"
#include "shellext/shellext.h"

int RunStartupChecks() { return 1; }

void SuggestInstallFolder() {}  // keeps the initial "C:\Tarvik"

int HasNo16BitCopy(const char *) { return 1; }

void RegisterMeterClass(HINSTANCE) {}

// Without the dialog templates the dialogs cannot be created; the run ends as after a cancel.
INT_PTR CALLBACK InstallDirDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
int CALLBACK BrowseCallback(HWND, UINT, LPARAM, LPARAM) { return 0; }
int AcceptInstallDir(HWND) { return 0; }
void PrepareShellExtension(HWND dialog) { EndDialog(dialog, IDOK); }
int RemoveShellRegistration() { return 1; }

INT_PTR CALLBACK ProgressDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
int PumpMessages() { return setupState.cancelRequested; }

int ProcessCompanionFiles(HWND, int) { return 1; }

int RenameFromUnderscore(const char *, const char *) { return 1; }
void LaunchMainProgram() {}
