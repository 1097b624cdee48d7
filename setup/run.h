// The run's steps that WinMain orders.
#ifndef TK_RUN_H
#define TK_RUN_H

#include <windows.h>

#include "setup/run_end.h"

// Copies the text behind "-argv0" (case ignored) into setupInstallFile, unchanged, at most 259 characters.
void ReadCommandLine(const char *commandLine);
// 1 when the label of the volume that holds sourceDir starts with "tarvik" in any case and ends in
// an upper-case R.
int VolumeLabelMatches();
// 1 when "setup.tk" was extracted completely; 0 otherwise, with end filled: the engine's failure,
// or the user's answer after a cancel.
int ExtractSetupArchive(HWND owner, RunEnd *end);
// The program's instance (setupState.instance), its caption (setupState.caption, from MSG_CAPTION),
// its messages (StartMessages) and the engine's texts, boxes, noted errors and log lines through
// them (PlatformSetProgram): what every program of the setup's library does first.
void StartSetupProgram(HINSTANCE instance);
// /?: the switches in a box, which a silent run writes to the log instead (a silent run shows
// nothing, whoever asks: a deployment tool must never meet a box waiting for an answer); ends the
// run and returns its exit code.
int ShowUsage();
// Notes the last-write time of the extracted main program (MAIN_PROGRAM_STORED) as
// setupState.stampTime, zero when there is none: the companion files are stamped with it.
void NoteStampTime();
// The source folder (sourceDir, with its trailing separator) and the setup program's own time
// stamp (setupFileTime), from the program's module name.
void FindSourceFolder(HINSTANCE instance);
// The folder the dialog offers, or a silent run takes: /D's folder when given (not empty), else
// the suggestion (SuggestInstallFolder).
void OfferInstallFolder(const char *commandLineFolder);
// The install-folder step: the dialog (its end with the run's end record) or, in a silent run,
// AcceptFolderSilently. IDOK to go on; MSG_NOT_INSTALLED, 0 or -1 (no dialog) otherwise.
INT_PTR ChooseInstallFolder(HINSTANCE instance, RunEnd *end);
// Creates the progress dialog, shown except in a silent run (which reports to it all the same),
// with the meter at 0 of totalKB / 10 and the wait cursor.
void OpenProgressDialog(HINSTANCE instance);
// The extraction, the stamp time of the extracted main program whatever happened, and the
// companion files; then the cursor of before and a full meter in any case. 1 when all were
// installed; 0 with end filled.
int InstallFiles(RunEnd *end);
// A silent run's install-folder step: the folder's acceptance and the shell-extension step without
// the dialog, on the folder of /D or the suggestion, as if it had been confirmed with OK. Returns
// what the dialog would end with (IDOK, MSG_NOT_INSTALLED or 0), end filled unless IDOK; a refusal,
// which would leave the dialog open for another try, ends the run with MSG_NOT_INSTALLED.
int AcceptFolderSilently(RunEnd *end);

#endif
