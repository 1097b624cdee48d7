// The companion files: their table, the verify and copy pass, the chunked copy and its report.
#include "progress/companion.h"

#include <string.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/names.h"
#include "common/product.h"
#include "common/window_messages.h"
#include "progress/progress_dlg.h"
#include "res/dialog.h"
#include "setup/exit_codes.h"
#include "setup/same_object.h"
#include "setup/trace.h"
#include "setup/setup_state.h"
#include "setup/transaction.h"
#include "unzip/platform.h"

const CompanionFile CompanionFiles[] = {
    {COMPANION_NAMES[0], 0}, {COMPANION_NAMES[1], 0}, {COMPANION_NAMES[2], 0}, {COMPANION_NAMES[3], 0},
    {COMPANION_NAMES[4], 0}, {COMPANION_NAMES[5], 0}, {COMPANION_NAMES[6], 0}, {NULL, 0},
};
static_assert(sizeof CompanionFiles / sizeof CompanionFiles[0] == COMPANION_COUNT + 1, "a row for each companion file");

// The SZDD header as read: two signature words, mode, last character, expanded size.
const int SZDD_HEADER_BYTES = 14;
const int SZDD_SIZE_OFFSET = 10;

static CopyReader copyReader = _lread;

void SetCopyReader(CopyReader reader)
{
    copyReader = reader ? reader : _lread;
}

bool MatchesSetupTime(const WIN32_FIND_DATAA &found)
{
    return found.ftLastWriteTime.dwLowDateTime == setupState.setupFileTime.dwLowDateTime
           && found.ftLastWriteTime.dwHighDateTime == setupState.setupFileTime.dwHighDateTime;
}

void StampFile(HFILE file)
{
    const FILETIME *t = &setupState.stampTime;
    SetFileTime(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)), t, t, t);
}

DWORD GetExpandedSize(const char *path, DWORD defaultSize)
{
    static const unsigned char signature[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
    HFILE file = _lopen(path, OF_READ);
    if (file == HFILE_ERROR)
        return defaultSize;
    unsigned char header[SZDD_HEADER_BYTES];
    DWORD result = defaultSize;
    if (_lread(file, header, sizeof header) == sizeof header && memcmp(header, signature, sizeof signature) == 0) {
        const unsigned char *p = header + SZDD_SIZE_OFFSET;
        result = p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24;
    }
    _lclose(file);
    return result;
}

// Moves the meter by the bytes copied, once at least a unit has been copied since the last move.
static void ReportCopied(UINT count)
{
    setupState.bytesCopied += count;
    if (setupState.bytesCopied >= setupState.lastReported + METER_UNIT_BYTES) {
        // The copy's share counts on top of the position the extraction reached, so the meter goes
        // on from there instead of falling back to the companion files' share alone.
        ShowWorkDone(setupState.progressDialog);
        setupState.lastReported = setupState.bytesCopied;
    }
}

int CopyFileWithProgress(const char *source, const char *destination)
{
    // Created over its source (a link to it, or the medium's folder reached another way), the
    // destination would be truncated before a byte of it is read: the copy is refused instead.
    if (IsSameFile(source, destination)) {
        Trace("%s is %s itself: not copied onto itself", destination, source);
        NoteFailedCall(0);  // no system error to class the refusal by
        return MSG_CANNOT_OPEN_FOR_WRITING;
    }
    HFILE input = _lopen(source, OF_READ);
    if (input == HFILE_ERROR)
        return MSG_CANNOT_OPEN;
    int result = MSG_CANNOT_OPEN;
    HFILE output = HFILE_ERROR;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, COPY_CHUNK_BYTES);
    char *buffer = block ? static_cast<char *>(GlobalLock(block)) : NULL;
    if (buffer) {
        PlatformCreateReason reason;
        output = PlatformCreate(destination, &reason);
        if (output == HFILE_ERROR)
            result = MSG_CANNOT_OPEN_FOR_WRITING;
        for (; output != HFILE_ERROR;) {
            UINT count = copyReader(input, buffer, COPY_CHUNK_BYTES);
            // A read that fails (after some bytes, or at once) is the source that cannot be read:
            // the copy stops there and reports it, and the shortened file gets no time stamp.
            // Writing the failed count as a length would write past what was read.
            if (count == (UINT)HFILE_ERROR || count > COPY_CHUNK_BYTES) {
                result = MSG_CANNOT_OPEN;
                break;
            }
            if (_lwrite(output, buffer, count) != count) {
                NoteFailedCall(GetLastError());
                result = MSG_ERROR_WRITING;
                break;
            }
            ReportCopied(count);
            if (count < COPY_CHUNK_BYTES || setupState.cancelRequested) {
                StampFile(output);
                TraceFileWritten(destination, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(output)));
                result = 0;
                break;
            }
        }
    }
    _lclose(input);
    if (output != HFILE_ERROR) {
        // A complete file takes its name (PlatformFinishOutput closes it); one cut short goes in a
        // run, whose undo would remove it (without a transaction it stays, for the next run to
        // replace).
        if (result == 0) {
            if (!PlatformFinishOutput(output, destination))
                result = MSG_CANNOT_OPEN_FOR_WRITING;
        } else {
            _lclose(output);
            if (TransactionOpen())
                PlatformDiscardOutput(destination);
        }
    }
    if (buffer)
        GlobalUnlock(block);
    if (block)
        GlobalFree(block);
    return result;
}

int ReportCopyError(int code, const char *source, const char *destination, RunEnd *end)
{
    switch (code) {
    case MSG_CANNOT_OPEN:  // shown as "Cannot open %s for writing" with the source's path
        ShowFormattedMessage(setupState.progressDialog, MSG_CANNOT_OPEN_FOR_WRITING, MB_ICONERROR, source);
        return EndAfterMessage(end, MSG_CANNOT_OPEN_FOR_WRITING);
    case MSG_CANNOT_OPEN_FOR_WRITING:
        ShowFormattedMessage(setupState.progressDialog, MSG_CANNOT_OPEN_FOR_WRITING, MB_ICONERROR, destination);
        return EndAfterMessage(end, MSG_CANNOT_OPEN_FOR_WRITING);
    case MSG_ERROR_WRITING:
        ShowFormattedMessage(setupState.progressDialog, MSG_ERROR_WRITING, MB_ICONERROR, destination);
        return EndAfterMessage(end, MSG_ERROR_WRITING);
    }
    return 1;
}

void CompanionDestinationName(const CompanionFile &row, char *name)
{
    lstrcpynA(name, row.name, TK_PATH_CHARS);
    if (row.lastChar && name[0]) {
        char *last = LastChar(name);  // a character, which may be a double-byte one
        last[0] = row.lastChar;
        last[1] = '\0';
    }
}

int CopyCompanionFile(const char *sourcePath, int row, RunEnd *end)
{
    char name[TK_PATH_CHARS];
    CompanionDestinationName(CompanionFiles[row], name);
    ShowFileName(setupState.progressDialog, name);
    char destination[FOLDER_FILE_CHARS];
    wsprintfA(destination, "%s%s", setupState.installDirSlash, name);
    return ReportCopyError(CopyFileWithProgress(sourcePath, destination), sourcePath, destination, end);
}

static int CompanionPass(HWND owner, int mode, RunEnd *end)
{
    for (int row = 0; CompanionFiles[row].name; ++row) {
        const char *name = CompanionFiles[row].name;
        // Never cut: a path longer than the system takes finds nothing (the row is reported
        // missing), and a destination of that length fails to be created.
        char source[FOLDER_FILE_CHARS];
        wsprintfA(source, "%s%s", setupState.sourceDir, name);
        if (!FileExists(source, &setupState.findData)) {
            ShowFormattedMessage(owner, MSG_COMPANION_MISSING, MB_ICONERROR, name);
            return EndAfterMessage(end, MSG_COMPANION_MISSING);
        }
        if (!MatchesSetupTime(setupState.findData)) {
            ShowFormattedMessage(owner, MSG_STAMP_MISMATCH, MB_ICONERROR, name);
            return EndAfterMessage(end, MSG_STAMP_MISMATCH);
        }
        if (mode != COMPANION_VERIFY) {
            PumpMessages();
            SetCursor(setupState.cursor);
            if (!CopyCompanionFile(source, row, end))
                return 0;
            if (setupState.cancelRequested)
                return EndAfterMessage(end, MSG_CONFIRM_CANCEL);
        } else {
            setupState.totalKB += GetExpandedSize(source, setupState.findData.nFileSizeLow);
        }
    }
    return 1;
}

int ProcessCompanionFiles(HWND owner, int mode, RunEnd *end)
{
    int ok = CompanionPass(owner, mode, end);
    // The copy names each file as it starts it; the last of them is not left waiting.
    if (mode != COMPANION_VERIFY)
        ShowPendingName(setupState.progressDialog);
    return ok;
}
