// How a run ends: each kind's exit code, the kind of a message's end and of a failed create or
// write, silent mode, and the log's closing lines, where the closing 1006 is never the cause.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/messages.h"
#include "setup/exit_codes.h"
#include "setup/trace.h"
#include "tests/support/msgbox_recorder.h"

namespace {
std::vector<std::string> traced;

void Record(const char *line)
{
    traced.push_back(line);
}

bool Traced(const std::string &line)
{
    for (const std::string &seen : traced)
        if (seen == line)
            return true;
    return false;
}
}  // namespace

TEST(ExitCode, EachKindOfEndHasTodaysCode)
{
    static const struct {
        RunEndKind kind;
        int code;
    } cases[] = {
        {RUN_INSTALLED, 0},        {RUN_BAD_COMMAND_LINE, 1639}, {RUN_LOG_NOT_OPENED, 1622},
        {RUN_ANOTHER_SETUP, 1618}, {RUN_REFUSED_SYSTEM, 1625},   {RUN_NO_RIGHTS, 1625},
        {RUN_IN_USE, 1618},        {RUN_FOLDER_REFUSED, 267},    {RUN_MEDIUM_DAMAGED, 1620},
        {RUN_DISK_FULL, 112},      {RUN_USER_ANSWER, 1602},      {RUN_FATAL, 1603},
        {RUN_NOT_STARTED, 1627},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ExitCodeOfEnd({0, c.kind}), c.code);
    }
}

// A step's end after its message: the message's own kind; a failed create or write by the system
// error noted for it, the row's own kind without one; an id of no known end (0 among them) fatal.
TEST(ExitCode, AMessageEndsWithItsKindAndAFailedWriteWithItsSystemError)
{
    static const struct {
        UINT message;
        DWORD error;
        RunEndKind kind;
    } cases[] = {
        {MSG_ALREADY_RUNNING, 0, RUN_ANOTHER_SETUP},
        {MSG_NO_ADMIN_RIGHTS, 0, RUN_NO_RIGHTS},
        {MSG_BAD_CRC, ERROR_ACCESS_DENIED, RUN_MEDIUM_DAMAGED},  // not a create or write: the error is not asked
        {MSG_ERROR_WRITING, 0, RUN_DISK_FULL},
        {MSG_ERROR_WRITING, ERROR_INVALID_NAME, RUN_MEDIUM_DAMAGED},
        {MSG_ERROR_WRITING, ERROR_BAD_PATHNAME, RUN_MEDIUM_DAMAGED},
        {MSG_ERROR_WRITING, ERROR_FILENAME_EXCED_RANGE, RUN_MEDIUM_DAMAGED},
        {MSG_CANNOT_OPEN_FOR_WRITING, ERROR_ACCESS_DENIED, RUN_FOLDER_REFUSED},
        {MSG_CANNOT_OPEN_FOR_WRITING, ERROR_DISK_FULL, RUN_DISK_FULL},
        {MSG_CANNOT_OPEN_FOR_WRITING, ERROR_HANDLE_DISK_FULL, RUN_DISK_FULL},
        {MSG_CANNOT_OPEN_FOR_WRITING, ERROR_SHARING_VIOLATION, RUN_IN_USE},
        {MSG_CANNOT_OPEN_FOR_WRITING, ERROR_LOCK_VIOLATION, RUN_IN_USE},
        {MSG_CANNOT_OPEN_FOR_WRITING, ERROR_INVALID_PARAMETER, RUN_FATAL},
        {MSG_CANNOT_OPEN_FOR_WRITING, 0, RUN_FATAL},
        {MSG_CANT_CREATE_OUTPUT, 0, RUN_MEDIUM_DAMAGED},
        {0, 0, RUN_FATAL},
        {MSG_CAPTION, 0, RUN_FATAL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + " after error " + std::to_string(c.error));
        NoteFailedCall(c.error);
        RunEnd end = {12345, RUN_INSTALLED};
        EXPECT_EQ(EndAfterMessage(&end, c.message), 0);
        EXPECT_EQ(end.messageId, c.message);
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(EndAfterMessage(nullptr, c.message), 0) << "a caller may need no end";
    }
    NoteFailedCall(0);
}

// The run's last lines name the message that ended it, not the closing 1006 shown after it; an
// interactive run exits with 0, a silent one with its end's code and without a box.
TEST(ExitCode, TheClosingMessageIsNeverTheCause)
{
    for (int silent : {0, 1}) {
        SCOPED_TRACE(silent ? "silent" : "interactive");
        SetSilentRun(silent);
        traced.clear();
        SetTraceHook(Record);
        if (!silent) {
            Boxes().Answer(IDOK);
            Boxes().Answer(IDOK);
        }
        ShowJoinedMessage(nullptr, MSG_FMX_BUSY, MB_ICONERROR | MB_OK);
        std::string cause = LastBoxText();
        int exitCode = EndRunNotInstalled({MSG_FMX_BUSY, RUN_IN_USE}, MB_ICONINFORMATION);
        SetTraceHook(nullptr);
        SetSilentRun(0);
        std::vector<RecordedBox> boxes = Boxes().Take();
        EXPECT_EQ(exitCode, silent ? 1618 : 0);
        ASSERT_EQ(boxes.size(), silent ? 0u : 2u);
        EXPECT_TRUE(Traced("Message box id: " + std::to_string(MSG_NOT_INSTALLED) + ", buttons: OK"));
        EXPECT_TRUE(Traced("Exit code: " + std::to_string(exitCode)));
        ASSERT_FALSE(traced.empty());
        EXPECT_EQ(traced.back(), "Result: 1618, another setup, the product or one of its files is in use: " + cause);
        EXPECT_NE(cause.find("File Manager"), std::string::npos) << cause;
    }
}
