// Start-up checks: system version, rights, running copies, tray launcher, File Manager extension.
#ifndef TK_STARTUP_CHECKS_H
#define TK_STARTUP_CHECKS_H

// 1 when the run may go on; 0 when it must end (the refusal has been shown, or the user cancelled).
int RunStartupChecks();

#endif
