// WinMain in-process: the order of its steps as its trace lines show them, and what it leaves in
// the setup state, up to the install-folder dialog, which the test cancels.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/setup_state.h"
#include "setup/trace.h"
#include "tests/support/msgbox_recorder.h"

namespace {
std::vector<std::string> traced;

void Record(const char *line)
{
    traced.push_back(line);
}

BOOL CALLBACK FindFolderDialog(HWND window, LPARAM found)
{
    char className[16];
    if (IsWindowVisible(window) && GetClassNameA(window, className, sizeof className)
        && lstrcmpA(className, "#32770") == 0 && !IsSystemMessageBox(window)) {
        *reinterpret_cast<HWND *>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Cancels the install-folder dialog as soon as it shows, as a user's click on Cancel does. Only
// this thread's windows are looked at: other tests may show dialogs of the same title meanwhile.
void CALLBACK CancelFolderDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindFolderDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog) {
        KillTimer(nullptr, timer);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}
}  // namespace

TEST(WinMain, WalksItsStepsInOrderAndEndsWith1006AfterACancel)
{
    traced.clear();
    SetTraceHook(Record);
    Boxes().Answer(IDOK);
    UINT_PTR timer = SetTimer(nullptr, 0, 20, CancelFolderDialog);
    int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char *>("  -argv0 D:\\kit\\x.ins"), SW_SHOW);
    KillTimer(nullptr, timer);
    SetTraceHook(nullptr);
    EXPECT_EQ(exitCode, 0);

    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string folder = exe;
    folder.resize(folder.find_last_of('\\') + 1);
    const std::vector<std::string> expected = {
        "Setup has been started",
        "Setup install file is D:\\kit\\x.ins",
        "Determining source directory",
        "Source Directory is: " + folder,
        "registering control class",
        "Checking volume label",
        "Displaying Welcome Dialog",
        "Message box: The software has not been successfully installed.\n"
        "You must run Setup again before using the software.",
        "Message box answer: 1",
    };
    // Stages may trace lines of their own in between; these come in this order.
    size_t next = 0;
    for (const std::string &line : traced)
        if (next < expected.size() && line == expected[next])
            ++next;
    EXPECT_EQ(next, expected.size()) << "missing or out of order: " << (next < expected.size() ? expected[next] : "");

    EXPECT_STREQ(setupState.caption, "Tarvik Setup");
    EXPECT_STREQ(setupState.sourceDir, folder.c_str());
    EXPECT_STREQ(setupState.setupInstallFile, "D:\\kit\\x.ins");
    WIN32_FILE_ATTRIBUTE_DATA own = {};
    GetFileAttributesExA(exe, GetFileExInfoStandard, &own);
    EXPECT_EQ(CompareFileTime(&setupState.setupFileTime, &own.ftLastWriteTime), 0);
    EXPECT_EQ(setupState.labelMatch, 0);

    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The software has not been successfully installed.\n"
                             "You must run Setup again before using the software.");
    EXPECT_EQ(boxes[0].caption, "Tarvik Setup");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].icon, BoxIcon::Information);
}
