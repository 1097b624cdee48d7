// One setup at a time, in-process: WinMain started while a real SETUP.EXE holds the machine's
// setup mutex shows 1097 as the box recorder sees it and ends before its start-up checks.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/single_run.h"
#include "setup/trace.h"
#include "tests/setup/run_medium.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

namespace {
std::vector<std::string> lines;

void Record(const char *line)
{
    lines.push_back(line);
}

bool Traced(const std::string &line)
{
    for (const std::string &l : lines)
        if (l == line)
            return true;
    return false;
}
}  // namespace

TEST(SingleRun, ASecondRunShows1097AndEndsBeforeItsStartUpChecks)
{
    TempDir medium;
    SetupProcess first;
    ASSERT_TRUE(first.Start(medium.Path()));
    SeenWindow dialog = first.NextWindow();
    ASSERT_NE(dialog.window, nullptr) << "the first run shows no install-folder dialog";

    lines.clear();
    SetTraceHook(Record);
    Boxes().Answer(IDOK);
    int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char *>("-argv0 D:\\kit\\x.ins"), SW_SHOW);
    SetTraceHook(nullptr);
    EXPECT_EQ(exitCode, 0) << "an interactive run exits with 0";
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Setup is already running.");
    EXPECT_EQ(boxes[0].caption, "Tarvik Setup");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].icon, BoxIcon::Information);
    EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
    EXPECT_TRUE(Traced("Another setup holds Global\\Tarvik Setup"));
    EXPECT_FALSE(Traced("Calling unload fmx")) << "the start-up checks ran";
    EXPECT_FALSE(Traced("Setup install file is D:\\kit\\x.ins")) << "the run went on";

    // The first run goes on undisturbed; once it has ended, the mutex is free again.
    first.Press(dialog.window, IDCANCEL);
    ExpectClosing1006(first);
    EXPECT_EQ(first.WaitExit(), 0);
    EXPECT_EQ(TakeSetupMutex(), 1);
    LetGoOfSetupMutex();
}
