// main of every Win32 test executable: the program's state as WinMain sets it up, and the
// process-wide message-box recorder, checked after every test.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include "common/messages.h"
#include "setup/setup_state.h"
#include "tests/support/msgbox_recorder.h"

namespace {
bool leftoverAnswers;

class RecorderCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override
    {
        ResetSetupState();
        setupState.instance = GetModuleHandleA(nullptr);
        LoadStringA(setupState.instance, MSG_CAPTION, setupState.caption, TK_CAPTION_CHARS);
        StartMessages(setupState.instance, setupState.caption);
        Boxes().Take();
    }
    void OnTestEnd(const testing::TestInfo &info) override
    {
        // Assertions cannot be raised here; a scripted answer that no box used fails the process.
        if (Boxes().PendingAnswers()) {
            printf("%s.%s: %u scripted message-box answers were never used\n", info.test_suite_name(),
                   info.name(), static_cast<unsigned>(Boxes().PendingAnswers()));
            leftoverAnswers = true;
        }
        Boxes().Clear();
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
    return result ? result : leftoverAnswers ? 1 : 0;
}
