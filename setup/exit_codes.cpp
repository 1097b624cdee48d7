// ExitCodeForEnd: which message ended a run, and the exit code a silent run gives for it.
#include "setup/exit_codes.h"

#include "res/string_ids.h"

namespace {
// classed: a failed create or write, whose code comes from its system error when one was noted
// (ClassOfSystemError), and is code otherwise.
const struct {
    UINT message;
    int code;
    bool classed;
} EndCodes[] = {
    // Another setup runs (a silent run cannot wait for it).
    {MSG_ALREADY_RUNNING, EXIT_IN_USE, false},
    // Start-up checks.
    {MSG_WRONG_WINDOWS, EXIT_SYSTEM_REFUSED, false},
    {MSG_WINDOWS_31, EXIT_SYSTEM_REFUSED, false},
    {MSG_NO_ADMIN_RIGHTS, EXIT_SYSTEM_REFUSED, false},
    {MSG_PRODUCT_RUNNING, EXIT_IN_USE, false},  // Cancel to the running main program
    {MSG_FMX_BUSY, EXIT_IN_USE, false},
    {MSG_MODULE_RESIDENT, EXIT_IN_USE, false},
    // The folder's acceptance.
    {MSG_INVALID_FOLDER, EXIT_FOLDER_REFUSED, false},
    {MSG_SAME_AS_SOURCE, EXIT_FOLDER_REFUSED, false},
    {MSG_FOLDER_READ_ONLY, EXIT_FOLDER_REFUSED, false},
    {MSG_CANNOT_CREATE_FOLDER, EXIT_FOLDER_REFUSED, false},
    {MSG_LOW_DISK_SPACE, EXIT_DISK_FULL, false},
    {MSG_NETWORK_LOW_DISK_SPACE, EXIT_DISK_FULL, false},
    {MSG_NO_MAIN_PROGRAM, EXIT_MEDIUM_DAMAGED, false},
    {MSG_16BIT_COPY, EXIT_ANSWER_STOPPED, false},  // No to removing the 16-bit copy
    {MSG_CONFIRM_DELETE_16BIT, EXIT_ANSWER_STOPPED, false},
    {MSG_CONFIRM_CANCEL, EXIT_ANSWER_STOPPED, false},
    {MSG_COMPANION_MISSING, EXIT_MEDIUM_DAMAGED, false},
    {MSG_STAMP_MISMATCH, EXIT_MEDIUM_DAMAGED, false},
    {MSG_ARCHIVE_MISSING, EXIT_MEDIUM_DAMAGED, false},
    // The shell-extension step.
    {MSG_SHELLEXT_BUSY, EXIT_IN_USE, false},  // No to turning the extension off
    {MSG_SHELLEXT_OFF, EXIT_IN_USE, false},
    {MSG_FILE_IN_USE, EXIT_IN_USE, false},
    {MSG_STUB_MISSING, EXIT_FATAL, false},
    {MSG_STUB_WRITE_FAILED, EXIT_DISK_FULL, true},
    // The extraction.
    {MSG_CANT_OPEN_INPUT, EXIT_MEDIUM_DAMAGED, false},
    {MSG_READ_ERROR, EXIT_MEDIUM_DAMAGED, false},
    {MSG_UNKNOWN_COMPRESSION, EXIT_MEDIUM_DAMAGED, false},
    {MSG_BAD_CRC, EXIT_MEDIUM_DAMAGED, false},
    {MSG_INVALID_HEADER, EXIT_MEDIUM_DAMAGED, false},
    {MSG_ZIP64_ARCHIVE, EXIT_MEDIUM_DAMAGED, false},
    {MSG_SPLIT_ARCHIVE, EXIT_MEDIUM_DAMAGED, false},
    {MSG_ENTRY_COUNT, EXIT_MEDIUM_DAMAGED, false},
    {MSG_NAME_TOO_LONG, EXIT_MEDIUM_DAMAGED, false},
    {MSG_UNSAFE_NAME, EXIT_MEDIUM_DAMAGED, false},
    {MSG_AES_ENCRYPTED, EXIT_MEDIUM_DAMAGED, false},
    {MSG_PATH_TOO_LONG, EXIT_FOLDER_REFUSED, false},
    {MSG_CANT_CREATE_OUTPUT, EXIT_MEDIUM_DAMAGED, true},  // without an error: a device name, no file name
    {MSG_DISK_FULL, EXIT_DISK_FULL, true},
    {MSG_NO_MEMORY, EXIT_FATAL, false},
    // The companion copy (a source that cannot be read gives 1018 as well: the write side is the
    // likelier) and the rename of the main program, whose old file is in use.
    {MSG_CANNOT_OPEN, EXIT_MEDIUM_DAMAGED, false},
    {MSG_ERROR_WRITING, EXIT_DISK_FULL, true},
    {MSG_CANNOT_OPEN_FOR_WRITING, EXIT_FATAL, true},
    // The hand-off.
    {MSG_ERROR_RUNNING, EXIT_NOT_STARTED, false},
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
static int ClassOfSystemError(DWORD error)
{
    switch (error) {
    case ERROR_INVALID_NAME:        // 123
    case ERROR_BAD_PATHNAME:        // 161
    case ERROR_FILENAME_EXCED_RANGE:  // 206
        return EXIT_MEDIUM_DAMAGED;
    case ERROR_ACCESS_DENIED:  // 5
        return EXIT_FOLDER_REFUSED;
    case ERROR_DISK_FULL:    // 112
    case ERROR_HANDLE_DISK_FULL:  // 39
        return EXIT_DISK_FULL;
    case ERROR_SHARING_VIOLATION:  // 32
    case ERROR_LOCK_VIOLATION:     // 33
        return EXIT_IN_USE;
    default:
        return EXIT_FATAL;
    }
}

int ExitCodeForEnd(UINT lastBoxId)
{
    for (const auto &end : EndCodes)
        if (end.message == lastBoxId)
            return end.classed && failedCallError ? ClassOfSystemError(failedCallError) : end.code;
    return EXIT_FATAL;
}
