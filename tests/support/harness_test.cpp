// The test fixtures themselves: an unexpected message box fails the test instead of hanging it,
// scripted answers reach the box, and the dialog driver works inside a modal loop.
#include <windows.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/dialog_driver.h"
#include "tests/support/host_program.h"
#include "tests/support/msgbox_recorder.h"

TEST(MessageBoxRecorder, AnUnexpectedBoxFailsTheTestAndIsClosed)
{
    int result = 0;
    EXPECT_NONFATAL_FAILURE(result = MessageBoxA(nullptr, "surprise", "Caption", MB_YESNO),
                            "unexpected message box \"Caption\": surprise");
    EXPECT_EQ(result, IDYES);  // closed with its first button
}

TEST(MessageBoxRecorder, AnswersFromTheScriptAndRecordsWhatItSaw)
{
    Boxes().AnswerWith([](const RecordedBox &box, HWND window) {
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(box.text, "Retry?");
        return IDCANCEL;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Retry?", "Setup", MB_RETRYCANCEL | MB_ICONERROR | MB_TASKMODAL), IDCANCEL);
    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Setup");
    EXPECT_EQ(boxes[0].buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
    EXPECT_EQ(boxes[0].defaultButton, IDRETRY);
    EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
}

// TakeOneBox passes exactly one box with the text and owner, and fails every other record.
TEST(MessageBoxRecorder, TakeOneBoxWantsExactlyOneBoxWithTheTextAndOwner)
{
    HWND owner = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    auto show = [&](HWND boxOwner, const char *text) {
        Boxes().Answer(IDOK);
        MessageBoxA(boxOwner, text, "Setup", MB_OK | MB_ICONWARNING);
    };
    show(owner, "one");
    RecordedBox box = TakeOneBox(owner, "one");
    EXPECT_EQ(box.caption, "Setup");
    EXPECT_EQ(box.icon, BoxIcon::Warning);

    EXPECT_NONFATAL_FAILURE(TakeOneBox(owner, "one"), "expected one box \"one\", got 0");
    show(owner, "one");
    show(owner, "two");
    EXPECT_NONFATAL_FAILURE(TakeOneBox(owner, "one"), "got 2\n  \"one\"\n  \"two\"");
    show(owner, "other");
    EXPECT_NONFATAL_FAILURE(TakeOneBox(owner, "one"), "other");
    show(nullptr, "one");
    EXPECT_NONFATAL_FAILURE(TakeOneBox(owner, "one"), "the owner of \"one\"");
    EXPECT_TRUE(Boxes().Take().empty());
    DestroyWindow(owner);
}

namespace {
INT_PTR CALLBACK EchoDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        if (LOWORD(wParam) == IDOK)
            MessageBoxA(dialog, "confirm", "Driver test", MB_OK);
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 77 : 1006);
        return TRUE;
    }
    return FALSE;
}
}  // namespace

TEST(DialogDriver, DrivesAModalDialogFromInsideItsLoop)
{
    std::string typed;
    Boxes().Answer(IDOK);
    INT_PTR result = RunModalDialog(5100, EchoDialog, [&](HWND dialog) {
        SetItemText(dialog, 5101, "C:\\Tarvik");
        typed = ItemText(dialog, 5101);
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(result, 77);
    EXPECT_EQ(typed, "C:\\Tarvik");
    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].owner, nullptr) << "the dialog owns the box it shows";
}

// The test prefix has no drive onto the machine's root, so a faulty build under test cannot write
// outside the build tree; the build tree is drive B:, whose bin folder holds this executable.
TEST(TestPrefix, NoDriveLeadsToTheMachinesRoot)
{
    DWORD drives = GetLogicalDrives();
    ASSERT_NE(drives, 0u);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (!(drives & (1u << (letter - 'A'))))
            continue;
        std::string root = std::string(1, letter) + ":\\";
        SCOPED_TRACE(root);
        std::string unixRoot = UnixPath(root);
        while (unixRoot.size() > 1 && unixRoot.back() == '/')
            unixRoot.pop_back();
        EXPECT_NE(unixRoot, "/");
    }
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    EXPECT_EQ(std::string(exe).rfind("B:\\bin\\", 0), 0u) << exe;
}
