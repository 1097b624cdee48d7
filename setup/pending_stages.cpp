// Stages of the run that are not built yet, each doing the least that lets the run go on.
// A stage's entry leaves this file when the stage itself lands.
#include <windows.h>

#include "setup/handoff.h"
#include "setup/startup_checks.h"
#include "shellext/shellext.h"

int RunStartupChecks() { return 1; }

void PrepareShellExtension(HWND dialog) { EndDialog(dialog, IDOK); }
int RemoveShellRegistration() { return 1; }

int RenameFromUnderscore(const char *, const char *) { return 1; }
void LaunchMainProgram() {}
