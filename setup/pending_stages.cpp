// Stages of the run that are not built yet, each doing the least that lets the run go on.
// A stage's entry leaves this file when the stage itself lands.
#include <windows.h>

#include "installdir/accept.h"
#include "progress/companion.h"
#include "setup/handoff.h"
#include "setup/setup_state.h"
#include "setup/startup_checks.h"
#include "setup/suggest.h"
#include "shellext/shellext.h"
#include "unzip/unzip.h"

int RunStartupChecks() { return 1; }

void SuggestInstallFolder() {}  // keeps the initial "C:\Tarvik"

int HasNo16BitCopy(const char *) { return 1; }

int AcceptInstallDir(HWND) { return 0; }
void PrepareShellExtension(HWND dialog) { EndDialog(dialog, IDOK); }
int RemoveShellRegistration() { return 1; }

int ExtractArchive(UnzipOptions *) { return 1; }

int ProcessCompanionFiles(HWND, int) { return 1; }

int RenameFromUnderscore(const char *, const char *) { return 1; }
void LaunchMainProgram() {}
