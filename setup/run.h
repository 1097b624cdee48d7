// The run sequence.
#ifndef TK_RUN_H
#define TK_RUN_H

#include <windows.h>

// Copies the text behind "-argv0" (case ignored) into setupInstallFile, unchanged, at most 259 characters.
void ReadCommandLine(const char *commandLine);
// 1 when the label of the volume that holds sourceDir starts with "tarvik" in any case and ends in
// an upper-case R.
int VolumeLabelMatches();
// 1 when "setup.tk" was extracted completely, 0 otherwise.
int ExtractSetupArchive(HWND owner);

#endif
