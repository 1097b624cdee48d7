// How a run ends: the kind of end of each message that can end it, the exit code of each kind,
// silent mode and the log's closing lines.
#include "setup/exit_codes.h"

#include "common/messages.h"
#include "res/string_ids.h"
#include "setup/single_run.h"
#include "setup/switches.h"
#include "setup/trace.h"

namespace {
// classed: a failed create or write, whose code comes from its system error when one was noted
// (ClassOfSystemError), and is code otherwise.
const struct {
    UINT message;
    RunEndKind kind;
    bool classed;
} MessageEnds[] = {
    // Another setup runs (a silent run cannot wait for it).
    {MSG_ALREADY_RUNNING, RUN_ANOTHER_SETUP, false},
    // Start-up checks.
    {MSG_WRONG_WINDOWS, RUN_REFUSED_SYSTEM, false},
    {MSG_WINDOWS_31, RUN_REFUSED_SYSTEM, false},
    {MSG_NO_ADMIN_RIGHTS, RUN_NO_RIGHTS, false},
    {MSG_PRODUCT_RUNNING, RUN_IN_USE, false},  // Cancel to the running main program
    {MSG_FMX_BUSY, RUN_IN_USE, false},
    {MSG_MODULE_RESIDENT, RUN_IN_USE, false},
    // The folder's acceptance.
    {MSG_INVALID_FOLDER, RUN_FOLDER_REFUSED, false},
    {MSG_SAME_AS_SOURCE, RUN_FOLDER_REFUSED, false},
    {MSG_FOLDER_READ_ONLY, RUN_FOLDER_REFUSED, false},
    {MSG_CANNOT_CREATE_FOLDER, RUN_FOLDER_REFUSED, false},
    {MSG_LOW_DISK_SPACE, RUN_DISK_FULL, false},
    {MSG_NETWORK_LOW_DISK_SPACE, RUN_DISK_FULL, false},
    {MSG_NO_MAIN_PROGRAM, RUN_MEDIUM_DAMAGED, false},
    {MSG_16BIT_COPY, RUN_USER_ANSWER, false},  // No to removing the 16-bit copy
    {MSG_CONFIRM_DELETE_16BIT, RUN_USER_ANSWER, false},
    {MSG_CONFIRM_CANCEL, RUN_USER_ANSWER, false},
    {MSG_COMPANION_MISSING, RUN_MEDIUM_DAMAGED, false},
    {MSG_STAMP_MISMATCH, RUN_MEDIUM_DAMAGED, false},
    {MSG_ARCHIVE_MISSING, RUN_MEDIUM_DAMAGED, false},
    // The shell-extension step.
    {MSG_SHELLEXT_BUSY, RUN_IN_USE, false},  // No to turning the extension off
    {MSG_SHELLEXT_OFF, RUN_IN_USE, false},
    {MSG_FILE_IN_USE, RUN_IN_USE, false},
    {MSG_STUB_MISSING, RUN_FATAL, false},
    {MSG_STUB_WRITE_FAILED, RUN_DISK_FULL, true},
    // The extraction.
    {MSG_CANT_OPEN_INPUT, RUN_MEDIUM_DAMAGED, false},
    {MSG_READ_ERROR, RUN_MEDIUM_DAMAGED, false},
    {MSG_UNKNOWN_COMPRESSION, RUN_MEDIUM_DAMAGED, false},
    {MSG_BAD_CRC, RUN_MEDIUM_DAMAGED, false},
    {MSG_INVALID_HEADER, RUN_MEDIUM_DAMAGED, false},
    {MSG_ZIP64_ARCHIVE, RUN_MEDIUM_DAMAGED, false},
    {MSG_SPLIT_ARCHIVE, RUN_MEDIUM_DAMAGED, false},
    {MSG_ENTRY_COUNT, RUN_MEDIUM_DAMAGED, false},
    {MSG_NAME_TOO_LONG, RUN_MEDIUM_DAMAGED, false},
    {MSG_UNSAFE_NAME, RUN_MEDIUM_DAMAGED, false},
    {MSG_AES_ENCRYPTED, RUN_MEDIUM_DAMAGED, false},
    {MSG_PATH_TOO_LONG, RUN_FOLDER_REFUSED, false},
    {MSG_CANT_CREATE_OUTPUT, RUN_MEDIUM_DAMAGED, true},  // without an error: a device name, no file name
    {MSG_DISK_FULL, RUN_DISK_FULL, true},
    {MSG_NO_MEMORY, RUN_FATAL, false},
    // The companion copy (a source that cannot be read gives 1018 as well: the write side is the
    // likelier) and the rename of the main program, whose old file is in use.
    {MSG_CANNOT_OPEN, RUN_MEDIUM_DAMAGED, false},
    {MSG_ERROR_WRITING, RUN_DISK_FULL, true},
    {MSG_CANNOT_OPEN_FOR_WRITING, RUN_FATAL, true},
    // The hand-off.
    {MSG_ERROR_RUNNING, RUN_NOT_STARTED, false},
};
}  // namespace

namespace {
const struct {
    int code;
    const char *meaning;
} CodeMeanings[] = {
    {EXIT_INSTALLED, "installed and the main program started"},
    {EXIT_ANSWER_STOPPED, "an answer stopped the run"},
    {EXIT_FATAL, "a fatal failure"},
    {EXIT_IN_USE, "another setup, the product or one of its files is in use"},
    {EXIT_MEDIUM_DAMAGED, "the medium is damaged"},
    {EXIT_SYSTEM_REFUSED, "the system or the user's rights are refused"},
    {EXIT_LOG_NOT_OPENED, "the log cannot be opened"},
    {EXIT_BAD_COMMAND_LINE, "the command line is wrong"},
    {EXIT_FOLDER_REFUSED, "the folder is refused"},
    {EXIT_DISK_FULL, "the disk is full or a write failed"},
    {EXIT_NOT_STARTED, "installed, but the main program not started"},
};
}  // namespace

const char *DescribeExitCode(int code)
{
    for (const auto &meaning : CodeMeanings)
        if (meaning.code == code)
            return meaning.meaning;
    return "an end of no known kind";
}

static DWORD failedCallError;

void NoteFailedCall(DWORD error)
{
    failedCallError = error;
}

// A name or path the system refuses is the medium's; access denied the folder's; no space the
// disk's; a sharing or lock violation a file in use; anything else a failure of no other kind.
static RunEndKind KindOfSystemError(DWORD error)
{
    switch (error) {
    case ERROR_INVALID_NAME:        // 123
    case ERROR_BAD_PATHNAME:        // 161
    case ERROR_FILENAME_EXCED_RANGE:  // 206
        return RUN_MEDIUM_DAMAGED;
    case ERROR_ACCESS_DENIED:  // 5
        return RUN_FOLDER_REFUSED;
    case ERROR_DISK_FULL:    // 112
    case ERROR_HANDLE_DISK_FULL:  // 39
        return RUN_DISK_FULL;
    case ERROR_SHARING_VIOLATION:  // 32
    case ERROR_LOCK_VIOLATION:     // 33
        return RUN_IN_USE;
    default:
        return RUN_FATAL;
    }
}

int EndOfKind(RunEnd *end, RunEndKind kind, UINT messageId)
{
    if (end) {
        end->messageId = messageId;
        end->kind = kind;
    }
    return 0;
}

int EndAfterMessage(RunEnd *end, UINT messageId)
{
    for (const auto &row : MessageEnds)
        if (row.message == messageId)
            return EndOfKind(end, row.classed && failedCallError ? KindOfSystemError(failedCallError) : row.kind,
                             messageId);
    return EndOfKind(end, RUN_FATAL, messageId);
}

// Today's codes: a deployment tool acts on these, so two kinds may share one.
static const struct {
    RunEndKind kind;
    int code;
} KindCodes[] = {
    {RUN_INSTALLED, EXIT_INSTALLED},
    {RUN_BAD_COMMAND_LINE, EXIT_BAD_COMMAND_LINE},
    {RUN_LOG_NOT_OPENED, EXIT_LOG_NOT_OPENED},
    {RUN_ANOTHER_SETUP, EXIT_IN_USE},
    {RUN_REFUSED_SYSTEM, EXIT_SYSTEM_REFUSED},
    {RUN_NO_RIGHTS, EXIT_SYSTEM_REFUSED},
    {RUN_IN_USE, EXIT_IN_USE},
    {RUN_FOLDER_REFUSED, EXIT_FOLDER_REFUSED},
    {RUN_MEDIUM_DAMAGED, EXIT_MEDIUM_DAMAGED},
    {RUN_DISK_FULL, EXIT_DISK_FULL},
    {RUN_USER_ANSWER, EXIT_ANSWER_STOPPED},
    {RUN_FATAL, EXIT_FATAL},
    {RUN_NOT_STARTED, EXIT_NOT_STARTED},
};

int ExitCodeOfEnd(const RunEnd &end)
{
    for (const auto &row : KindCodes)
        if (row.kind == end.kind)
            return row.code;
    return EXIT_FATAL;
}

// 1 in a silent run (/S), the only one that shows no box and exits with the code of its end: an
// interactive run always exits with 0, on which callers of old may rely.
static int silentRun;

void SetSilentRun(int silent)
{
    silentRun = silent;
}

int IsSilentRun()
{
    return silentRun;
}

void TraceTime(const char *what)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    Trace("%s %04u-%02u-%02u %02u:%02u:%02u", what, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
          now.wSecond);
}

int EndRun(const RunEnd &end, const char *cause, const char *meaning)
{
    LetGoOfSetupMutex();
    int code = ExitCodeOfEnd(end);
    int exitCode = silentRun ? code : 0;
    Trace("Exit code: %d", exitCode);
    TraceTime("Setup ended at");
    if (!meaning)
        meaning = DescribeExitCode(code);
    if (cause && cause[0])
        Trace("Result: %d, %s: %s", code, meaning, cause);
    else
        Trace("Result: %d, %s", code, meaning);
    FlushTraceLog();
    return exitCode;
}

int GoOnAfterSwitches(const LeadingSwitches &switches, int logOpen, int *exitCode)
{
    if (!silentRun) {
        if (switches.error[0])
            Trace("%s (passed over)", switches.error);
        return 1;
    }
    Trace("Silent run");
    if (switches.logFile[0] && !logOpen) {
        *exitCode = EndRun({0, RUN_LOG_NOT_OPENED}, switches.logFile);
        return 0;
    }
    if (switches.error[0] && !switches.showUsage) {
        Trace("%s", switches.error);
        *exitCode = EndRun({0, RUN_BAD_COMMAND_LINE}, switches.error);
        return 0;
    }
    return 1;
}

int EndRunAfterBox(const RunEnd &end)
{
    return EndRun(end, LastBoxText());
}

int EndRunNotInstalled(const RunEnd &end, UINT style)
{
    // The closing box is never the cause: the cause's text is kept from before it.
    char cause[MESSAGE_BUFFER_CHARS];
    lstrcpynA(cause, LastBoxText(), sizeof cause);
    ShowFormattedMessage(NULL, MSG_NOT_INSTALLED, style);
    return EndRun(end, cause);
}
