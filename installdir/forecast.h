// The forecast: what the run will meet, checked before the acceptance changes anything: the
// archive's directory, names that fit the folder, and the free space of the folder's volume.
#ifndef TK_FORECAST_H
#define TK_FORECAST_H

#include <windows.h>

#include "setup/run_end.h"

// GetDiskFreeSpaceExA, which Windows 95 before OSR2 lacks: looked up at run time.
typedef BOOL(WINAPI *DiskFreeSpaceExProc)(LPCSTR folder, PULARGE_INTEGER callerFree, PULARGE_INTEGER total,
                                          PULARGE_INTEGER totalFree);
// GetDiskFreeSpaceExA of kernel32, or null where it is missing.
DiskFreeSpaceExProc LookUpDiskFreeSpaceEx();

// The volume that a folder would be created on.
struct VolumeSpace {
    DWORD clusterBytes;   // the unit files take space in
    ULONGLONG freeBytes;  // free for this user (GetDiskFreeSpaceExA), else free clusters times their size
};
// Measures the volume of folder (slash form), or of its nearest existing parent when it does not
// exist yet, through freeSpaceEx or, when that is null, GetDiskFreeSpaceA alone. 0 when no folder
// of the name exists up to its root or the volume does not answer.
int MeasureVolume(const char *folderSlash, DiskFreeSpaceExProc freeSpaceEx, VolumeSpace *space);

// The forecast for installDirSlash and the archive at archivePath, in order: the archive's
// directory (the engine's refusals, an entry named like the hidden folder, no TARVIK32.EX_), names
// that fit (MSG_INVALID_FOLDER), free space (MSG_LOW_DISK_SPACE, MSG_NETWORK_LOW_DISK_SPACE).
// 1 when the run may go on; 0 after the one refusal, shown owned by owner (which may be none),
// with end filled (when not null).
int ForecastInstallation(HWND owner, const char *archivePath, RunEnd *end);

#endif
