// The log sink /LOG=FILE of the real SETUP.EXE, run as a process of its own: the trace of the
// whole run with every message box and its answer, written as it goes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/dialog.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"
#include "tests/setup/run_medium.h"

namespace {
const char closing1006[] = "Message box: The software has not been successfully installed.\\n"
                           "You must run Setup again before using the software.";

int Count(const std::vector<std::string> &lines, const std::string &line)
{
    int n = 0;
    for (const std::string &l : lines)
        n += l == line;
    return n;
}

}  // namespace

// A relative name is taken from the folder current at the start (SetupProcess starts SETUP.EXE in
// its medium folder); the rest of the line is read as without the switch; a second run appends.
TEST(SetupLog, HoldsTheWholeRunWithEachBoxAndItsAnswer)
{
    Medium medium("product-text", "-0");
    DamageMainProgram(medium);
    std::string target = medium.folder / "target";
    std::string log = medium.Path() + "run.log";
    {
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path(), "/LOG=run.log -argv0 D:\\kit\\setup.ins"));
        AcceptFolder(setup, target);
        SeenWindow box = setup.NextMessageBox();
        ASSERT_TRUE(box.isMessageBox);
        // Written and flushed as it goes: the box's line is in the file while the box is open.
        std::string damaged = "Message box: ZIP damaged: file " + target
                              + "\\tarvik32.ex_: Bad CRC ada78020 (should be ab867dbb)";
        ExpectInOrder(LogLines(log), {"Setup has been started", damaged});
        setup.Press(box.window, IDOK);
        ExpectClosing1006(setup);
        EXPECT_EQ(setup.WaitExit(), 0);
        std::vector<std::string> lines = LogLines(log);
        // The head, before the first step.
        ExpectInOrder(lines, {
            "Setup version: " TK_PRODUCT_VERSION,
            "Medium folder: " + medium.Path(),
            "Command line: /LOG=run.log -argv0 D:\\kit\\setup.ins",
            "Setup has been started",
        });
        EXPECT_TRUE(HasLine(lines, "Windows version: "));
        EXPECT_TRUE(HasLine(lines, "User: "));
        int elevation = Count(lines, "Elevated: yes") + Count(lines, "Elevated: no") + Count(lines, "Elevated: not known");
        EXPECT_EQ(elevation, 1) << "no line Elevated: yes, no or not known";
        // The file written before the damage was found (and removed after it), the error box marked, and last the result
        // with the code and the text that caused it, although the run exits with 0.
        ExpectInOrder(lines, {
            "File written: " + target + "\\tarvik32.ex_ (" + std::to_string(ReadFileBytes(TestData("product-text\\tarvik32.ex_")).size()) + " bytes)",
            damaged,
            "Message box id: 1033, buttons: OK",
            "Message box icon: error",
            "Message box answer: 1",
            "Exit code: 0",
        });
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Result: 1620, the medium is damaged: " + damaged.substr(strlen("Message box: ")));
        ExpectInOrder(lines, {
            "Setup has been started",
            "Setup install file is D:\\kit\\setup.ins",
            "Source Directory is: " + medium.Path(),
            "Displaying Welcome Dialog",
            "in IDOK dialog",
            damaged,
            "Message box answer: 1",
            closing1006,
            "Message box answer: 1",
        });
    }
    {
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path(), "/log=\"" + log + "\""));
        CancelFolderDialog(setup);
        ExpectClosing1006(setup);
        EXPECT_EQ(setup.WaitExit(), 0);
    }
    std::vector<std::string> lines = LogLines(log);
    EXPECT_EQ(Count(lines, "Setup has been started"), 2) << "the second run appends";
    EXPECT_EQ(Count(lines, "Did not find setup install file in arg list."), 1);
    EXPECT_EQ(Count(lines, "in IDCANCEL dialog"), 1);
    EXPECT_EQ(Count(lines, closing1006), 2);
    EXPECT_EQ(lines.back(), "Result: 1602, an answer stopped the run: Cancel in the install-folder dialog");
}

// An interactive run goes on as without the switch when its log cannot be opened.
TEST(SetupLog, ALogThatCannotBeOpenedIsPassedOver)
{
    Medium medium("product-ok");
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path(), "/LOG=" + medium.Path() + "missing\\run.log -argv0 x"));
    CancelFolderDialog(setup);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_FALSE(Exists(medium.Path() + "missing"));
}

