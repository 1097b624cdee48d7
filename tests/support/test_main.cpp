// main of every Win32 test executable: the program's state as WinMain sets it up, and the
// process-wide message-box recorder, checked after every test. After every test nothing of the
// test's own is left: no scripted answer, no top-level window of this process, no temporary folder
// (a test executable that ends with its own windows still there is what crashes or hangs Wine's
// ExitProcess).
#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "common/messages.h"
#include "setup/run.h"
#include "setup/setup_state.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/temp_dir.h"

namespace {
bool leftovers;

BOOL CALLBACK CollectOwnWindow(HWND window, LPARAM list)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) {
        char className[64] = "";
        GetClassNameA(window, className, sizeof className);
        // The input method's window belongs to the thread, not to any test.
        if (lstrcmpiA(className, "IME") != 0)
            reinterpret_cast<std::vector<std::string> *>(list)->push_back(className);
    }
    return TRUE;
}

// The classes of this process's top-level windows.
std::vector<std::string> OwnWindows()
{
    std::vector<std::string> classes;
    EnumWindows(CollectOwnWindow, reinterpret_cast<LPARAM>(&classes));
    return classes;
}

class RecorderCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override
    {
        ResetSetupState();
        StartSetupProgram(GetModuleHandleA(nullptr));
        Boxes().Take();
    }
    void OnTestEnd(const testing::TestInfo &info) override
    {
        // Assertions cannot be raised here; a scripted answer that no box used fails the process.
        if (Boxes().PendingAnswers()) {
            printf("%s.%s: %u scripted message-box answers were never used\n", info.test_suite_name(),
                   info.name(), static_cast<unsigned>(Boxes().PendingAnswers()));
            leftovers = true;
        }
        Boxes().Clear();
        for (const std::string &name : OwnWindows()) {
            printf("%s.%s: left a top-level window of class \"%s\"\n", info.test_suite_name(), info.name(),
                   name.c_str());
            leftovers = true;
        }
        for (const std::string &name : TempFoldersLeft()) {
            printf("%s.%s: left its temporary folder %s\n", info.test_suite_name(), info.name(), name.c_str());
            leftovers = true;
        }
    }
};
}  // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    Boxes().Install();
    testing::UnitTest::GetInstance()->listeners().Append(new RecorderCheck);
    int result = RUN_ALL_TESTS();
    Boxes().Uninstall();
    return result ? result : leftovers ? 1 : 0;
}
