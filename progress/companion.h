// Companion files: verified against the setup's time stamp and sized, or copied.
#ifndef TK_COMPANION_H
#define TK_COMPANION_H

#include <windows.h>

#include "setup/run_end.h"

// One row of the table: the file's name beside the setup program and in the install folder, and,
// when not zero, the character that replaces the name's last one in the install folder.
struct CompanionFile {
    const char *name;
    char lastChar;
};
// The companion files in order; the row whose name is null ends the table.
extern const CompanionFile CompanionFiles[];

// Bytes read and written at a time by the copy.
const int COPY_CHUNK_BYTES = 15360;

// The two passes over the table. Verify mode checks each file and adds its expanded size to
// setupState.totalKB; copy mode checks each file again and copies it into the install folder.
// Any mode other than COMPANION_VERIFY copies.
const int COMPANION_VERIFY = 0;
const int COMPANION_COPY = 1;

// 1 when every file passed (and, in copy mode, was copied); 0 after a failure or a cancel, with end
// filled (when not null).
int ProcessCompanionFiles(HWND owner, int mode, RunEnd *end);
// The row's name in the install folder (a buffer of 260 characters): its name, with the last
// character replaced by lastChar when that is not zero.
void CompanionDestinationName(const CompanionFile &row, char *name);
// 1 when the row was copied into the install folder, 0 after a failure message, with end filled.
int CopyCompanionFile(const char *sourcePath, int row, RunEnd *end);
// 0 on success (also when a cancel request stopped it early), else MSG_CANNOT_OPEN (the source
// cannot be opened or read, or no buffer), MSG_CANNOT_OPEN_FOR_WRITING (the destination cannot be
// created, or is the source itself: IsSameFile, setup/same_object.h) or MSG_ERROR_WRITING (a short
// write).
int CopyFileWithProgress(const char *source, const char *destination);
// 1 when the code is no failure; otherwise shows it, owned by the progress dialog, and returns 0
// with end filled.
int ReportCopyError(int code, const char *source, const char *destination, RunEnd *end);
// The expanded size from an SZDD header, or the default when the file has none.
DWORD GetExpandedSize(const char *path, DWORD defaultSize);
// Gives the open file setupState.stampTime as its creation, last-access and last-write times.
void StampFile(HFILE file);
// True when the found file's last-write time equals setupState.setupFileTime in all 64 bits.
bool MatchesSetupTime(const WIN32_FIND_DATAA &found);

// The copy reads through this routine (_lread unless replaced). Tests put one in front of _lread that
// counts the reads, which nothing else can observe from inside the program.
typedef UINT(WINAPI *CopyReader)(HFILE file, LPVOID buffer, UINT count);
void SetCopyReader(CopyReader reader);

#endif
