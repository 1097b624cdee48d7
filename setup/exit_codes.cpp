// ExitCodeForEnd: which message ended a run, and the exit code a silent run gives for it.
#include "setup/exit_codes.h"

#include "res/string_ids.h"

namespace {
const struct {
    UINT message;
    int code;
} EndCodes[] = {
    // Another setup runs (a silent run cannot wait for it).
    {MSG_ALREADY_RUNNING, EXIT_IN_USE},
    // Start-up checks.
    {MSG_WRONG_WINDOWS, EXIT_SYSTEM_REFUSED},
    {MSG_WINDOWS_31, EXIT_SYSTEM_REFUSED},
    {MSG_NO_ADMIN_RIGHTS, EXIT_SYSTEM_REFUSED},
    {MSG_PRODUCT_RUNNING, EXIT_IN_USE},  // Cancel to the running main program
    {MSG_FMX_BUSY, EXIT_IN_USE},
    {MSG_MODULE_RESIDENT, EXIT_IN_USE},
    // The folder's acceptance.
    {MSG_INVALID_FOLDER, EXIT_FOLDER_REFUSED},
    {MSG_SAME_AS_SOURCE, EXIT_FOLDER_REFUSED},
    {MSG_FOLDER_READ_ONLY, EXIT_FOLDER_REFUSED},
    {MSG_CANNOT_CREATE_FOLDER, EXIT_FOLDER_REFUSED},
    {MSG_LOW_DISK_SPACE, EXIT_DISK_FULL},
    {MSG_NETWORK_LOW_DISK_SPACE, EXIT_DISK_FULL},
    {MSG_NO_MAIN_PROGRAM, EXIT_MEDIUM_DAMAGED},
    {MSG_16BIT_COPY, EXIT_ANSWER_STOPPED},  // No to removing the 16-bit copy
    {MSG_CONFIRM_DELETE_16BIT, EXIT_ANSWER_STOPPED},
    {MSG_CONFIRM_CANCEL, EXIT_ANSWER_STOPPED},
    {MSG_COMPANION_MISSING, EXIT_MEDIUM_DAMAGED},
    {MSG_STAMP_MISMATCH, EXIT_MEDIUM_DAMAGED},
    {MSG_ARCHIVE_MISSING, EXIT_MEDIUM_DAMAGED},
    // The shell-extension step.
    {MSG_SHELLEXT_BUSY, EXIT_IN_USE},  // No to turning the extension off
    {MSG_SHELLEXT_OFF, EXIT_IN_USE},
    {MSG_FILE_IN_USE, EXIT_IN_USE},
    {MSG_STUB_MISSING, EXIT_FATAL},
    {MSG_STUB_WRITE_FAILED, EXIT_DISK_FULL},
    // The extraction.
    {MSG_CANT_OPEN_INPUT, EXIT_MEDIUM_DAMAGED},
    {MSG_READ_ERROR, EXIT_MEDIUM_DAMAGED},
    {MSG_UNKNOWN_COMPRESSION, EXIT_MEDIUM_DAMAGED},
    {MSG_BAD_CRC, EXIT_MEDIUM_DAMAGED},
    {MSG_INVALID_HEADER, EXIT_MEDIUM_DAMAGED},
    {MSG_ZIP64_ARCHIVE, EXIT_MEDIUM_DAMAGED},
    {MSG_SPLIT_ARCHIVE, EXIT_MEDIUM_DAMAGED},
    {MSG_ENTRY_COUNT, EXIT_MEDIUM_DAMAGED},
    {MSG_NAME_TOO_LONG, EXIT_MEDIUM_DAMAGED},
    {MSG_UNSAFE_NAME, EXIT_MEDIUM_DAMAGED},
    {MSG_AES_ENCRYPTED, EXIT_MEDIUM_DAMAGED},
    {MSG_PATH_TOO_LONG, EXIT_FOLDER_REFUSED},
    {MSG_CANT_CREATE_OUTPUT, EXIT_DISK_FULL},
    {MSG_DISK_FULL, EXIT_DISK_FULL},
    {MSG_NO_MEMORY, EXIT_FATAL},
    // The companion copy (a source that cannot be read gives 1018 as well: the write side is the
    // likelier) and the rename of the main program, whose old file is in use.
    {MSG_CANNOT_OPEN, EXIT_MEDIUM_DAMAGED},
    {MSG_ERROR_WRITING, EXIT_DISK_FULL},
    {MSG_CANNOT_OPEN_FOR_WRITING, EXIT_DISK_FULL},
    // The hand-off.
    {MSG_ERROR_RUNNING, EXIT_NOT_STARTED},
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

int ExitCodeForEnd(UINT lastBoxId)
{
    for (const auto &end : EndCodes)
        if (end.message == lastBoxId)
            return end.code;
    return EXIT_FATAL;
}
