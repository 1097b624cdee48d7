// The progress dialog created as the run creates it, reported to and cancelled as a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "common/window_messages.h"
#include "progress/meter.h"
#include "progress/progress_dlg.h"
#include "res/dialog.h"
#include "setup/setup_state.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/msgbox_recorder.h"

namespace {
// Compared whole with the recorded box text, so the line break between the two sentences is
// checked too.
const char confirmText[] = "Setup has not completed installing the software.\nAre you sure you want to cancel?";

// Each test gets a fresh hidden dialog, while setupState is global and outlives it: values a test
// puts there, such as bytesCopied, can reach the next one.
class ProgressDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The template names the meter's class, so the class has to exist before the dialog is
        // created; without it the control, and with it the whole dialog, could not be created.
        RegisterMeterClass(GetModuleHandleA(nullptr));
        dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS), nullptr,
                                    ProgressDlgProc, 0);
        // A failed assertion here returns from SetUp and gtest skips the test body, so no test
        // runs with a null dialog.
        ASSERT_NE(dialog, nullptr);
        setupState.progressDialog = dialog;
    }
    void TearDown() override
    {
        // TearDown runs even after a failed SetUp, hence the check. Destroying the dialog takes
        // its controls with it.
        if (dialog)
            DestroyWindow(dialog);
    }

    void Show()
    {
        // Windows reports a showing only when the visibility changes, so a test that checks
        // showing again hides the dialog first.
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
    }
    LRESULT Progress(WPARAM position)
    {
        // SendMessage returns once the dialog has handled the report, so the meter can be read
        // right after it. The result is the dialog's own reply, which the tests compare with
        // cancelRequested.
        return SendMessageA(dialog, UM_PROGRESS, position, 0);
    }
    LRESULT MeterPos()
    {
        return SendDlgItemMessageA(dialog, ID_METER, MM_GETPOS, 0, 0);
    }
    bool CancelEnabled()
    {
        return IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)) != FALSE;
    }
    // A user's click on Cancel: the button's mouse messages wait in the queue for the next drain.
    void PostClickOnCancel()
    {
        HWND button = GetDlgItem(dialog, IDCANCEL);
        RECT r;
        GetClientRect(button, &r);
        // The centre in the button's own client coordinates: a button counts a click only when the
        // release also lands inside it.
        LPARAM point = MAKELPARAM(r.right / 2, r.bottom / 2);
        PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, point);
        PostMessageA(button, WM_LBUTTONUP, 0, point);
    }
    void ExpectConfirmationBox()
    {
        std::vector<RecordedBox> boxes = Boxes().Take();
        // Take hands over the boxes recorded since the last call. The assertion leaves only this
        // helper, before boxes[0] is read from an empty list; the calling test goes on.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner, dialog);
        EXPECT_EQ(boxes[0].caption, "Tarvik Setup");
        EXPECT_EQ(boxes[0].text, confirmText);
        EXPECT_EQ(boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(boxes[0].icon, BoxIcon::Question);
    }

    HWND dialog = nullptr;
};
}  // namespace

TEST_F(ProgressDialogTest, IsCreatedHiddenCaptionedAndCentredWithAMeterAtFiftyPercent)
{
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(WindowText(dialog), "Tarvik Setup");
    RECT r;
    GetWindowRect(dialog, &r);
    // Centred on the full primary screen, not the work area, with the division truncating: a
    // dialog 301 pixels wide on a 1920 pixel screen has its left edge at 1619 / 2 = 809.
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
    HWND meter = GetDlgItem(dialog, ID_METER);
    ASSERT_NE(meter, nullptr) << "the template's \"meter\" is served by the class \"Meter\"";
    EXPECT_EQ(GetWindowLongPtrA(meter, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(MeterWndProc));
    // Nothing has sent the meter a range or position yet, so these are the values it gives itself
    // at creation.
    EXPECT_EQ(SendMessageA(meter, MM_GETRANGE, 0, 0), 100);
    EXPECT_EQ(MeterPos(), 50);
    EXPECT_EQ(ItemText(dialog, ID_INSTALLING), "Installing");
    Show();
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(CancelEnabled());
    EXPECT_EQ(ItemText(dialog, IDCANCEL), "&Cancel");
    EXPECT_EQ(PumpMessages(), 0);
}

TEST_F(ProgressDialogTest, ShowsNamesAndMovesTheMeter)
{
    Show();
    SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("README.TXT"));
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "README.TXT");
    SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("README.TXT"));
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "README.TXT") << "the same name again";
    SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>(""));
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "") << "an empty name clears the line";
    SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("README.TXT"));
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "README.TXT") << "a name after the line was cleared";
    ShowWindow(dialog, SW_HIDE);
    Show();
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "") << "showing the dialog again clears the line";
    // The same name as before the hide. Compared with a remembered name instead of the text on
    // display, it would count as unchanged and the line would stay empty.
    SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("README.TXT"));
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "README.TXT") << "the name is compared with what is shown";

    SendDlgItemMessageA(dialog, ID_METER, MM_SETRANGE, 1000, 0);
    // The meter should show wParam plus the whole units of 10,240 bytes in bytesCopied: 5 + 20,480
    // / 10,240 = 7, and 3 + 10,239 / 10,240 = 3. The last row also leaves bytesCopied at 0 for
    // later tests.
    static const struct {
        WPARAM position;
        DWORD bytesCopied;
        LRESULT meter;
    } cases[] = {
        {5, 0, 5},          // during the extraction nothing is copied yet
        {5, 20480, 7},      // 20,480 bytes are two units
        {3, 10239, 3},      // a unit not yet complete adds nothing
        {0, 10240 * 9, 9},  // the companion copy's share alone
        {0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "wParam " << c.position << ", bytesCopied " << c.bytesCopied);
        // Set before the report, because the dialog adds the copied share while it handles
        // UM_PROGRESS.
        setupState.bytesCopied = c.bytesCopied;
        EXPECT_EQ(Progress(c.position), 0) << "no cancel requested";
        EXPECT_EQ(MeterPos(), c.meter);
    }
}

// An archive of 700 MB or more counts past 65,535 units: the positions reach the meter whole, so it
// only grows and ends full.
TEST_F(ProgressDialogTest, PositionsPastSixteenBitsKeepTheMeterGrowing)
{
    Show();
    HWND meter = GetDlgItem(dialog, ID_METER);
    SendMessageA(meter, MM_SETRANGE, 80000, 0);  // 819,200,000 bytes
    EXPECT_EQ(SendMessageA(meter, MM_GETRANGE, 0, 0), 80000);
    // Cut to 16 bits, 65,536 would arrive as 0 and 70,000 as 4,464, and the meter would fall back.
    // The copied share must carry past that limit as well: 79,990 + 10 = 80,000.
    static const struct {
        WPARAM position;
        DWORD bytesCopied;
        DWORD meter;
    } cases[] = {
        {0, 0, 0},          {30000, 0, 30000},           {65535, 0, 65535},
        {65536, 0, 65536},  {70000, 0, 70000},           {70000, 10240 * 5, 70005},
        {79999, 0, 79999},  {79990, 10240 * 10, 80000},  {80000, 0, 80000},
    };
    DWORD previous = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "wParam " << c.position << ", bytesCopied " << c.bytesCopied);
        setupState.bytesCopied = c.bytesCopied;
        EXPECT_EQ(Progress(c.position), 0);
        DWORD shown = static_cast<DWORD>(MeterPos());
        EXPECT_EQ(shown, c.meter);
        // Equal is allowed, since the last two rows both show 80,000.
        EXPECT_GE(shown, previous) << "the meter never runs backwards";
        previous = shown;
    }
    EXPECT_EQ(MeterPos(), SendMessageA(meter, MM_GETRANGE, 0, 0)) << "ends full";
    setupState.bytesCopied = 0;
}

// The drain looks at the queue before taking from it; whatever waits is still handled: a posted
// click, a pending repaint, and a message sent from another thread, which waits for the drain.
TEST_F(ProgressDialogTest, PumpMessagesHandlesWhatWaits)
{
    Show();
    EXPECT_EQ(PumpMessages(), 0) << "nothing waiting";

    HWND meter = GetDlgItem(dialog, ID_METER);
    // This only marks the area as needing paint. The check below proves that the repaint is still
    // pending, so the drain has something to do.
    InvalidateRect(meter, nullptr, FALSE);
    RECT pending;
    ASSERT_TRUE(GetUpdateRect(meter, &pending, FALSE));
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_FALSE(GetUpdateRect(meter, &pending, FALSE)) << "the repaint was done in the drain";

    HWND line = GetDlgItem(dialog, ID_FILENAME);
    DWORD_PTR sent = 0;
    // The line belongs to this thread, so the sender blocks until this thread takes messages, for
    // at most 10 seconds.
    std::thread other([&] {
        SendMessageTimeoutA(line, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("from another thread"), SMTO_NORMAL,
                            10000, &sent);
    });
    // The sent message waits in this thread's queue until a drain takes it (at most 10 s).
    for (int i = 0; i < 10000 && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE); ++i)
        Sleep(1);
    EXPECT_EQ(PumpMessages(), 0);
    // Joined after the drain, since the sender cannot finish before it, and before sent is read,
    // since the other thread writes it.
    other.join();
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "from another thread");
    EXPECT_EQ(sent, static_cast<DWORD_PTR>(TRUE));

    // The answer is set up first because the box opens and closes inside PumpMessages.
    Boxes().Answer(IDNO);
    PostClickOnCancel();
    EXPECT_EQ(PumpMessages(), 0);
    ExpectConfirmationBox();
}

TEST_F(ProgressDialogTest, CancelAnsweredNoChangesNothing)
{
    Show();
    Boxes().Answer(IDNO);
    PostClickOnCancel();
    EXPECT_EQ(PumpMessages(), 0);
    ExpectConfirmationBox();
    EXPECT_TRUE(CancelEnabled());
    EXPECT_EQ(setupState.cancelRequested, 0);
    EXPECT_EQ(Progress(1), 0);
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog never closes itself";
}

TEST_F(ProgressDialogTest, CancelAnsweredYesStopsTheWorkers)
{
    Show();
    Boxes().Answer(IDYES);
    PostClickOnCancel();
    EXPECT_EQ(PumpMessages(), 1) << "the click is handled inside the drain";
    ExpectConfirmationBox();
    EXPECT_FALSE(CancelEnabled());
    EXPECT_EQ(setupState.cancelRequested, 1);
    EXPECT_EQ(Progress(2), 1) << "UM_PROGRESS replies cancelRequested";
    EXPECT_EQ(MeterPos(), 2) << "and still moves the meter";
    // Nothing new is waiting this time: the drain returns the standing request, not just the
    // outcome of a click it handled.
    EXPECT_EQ(PumpMessages(), 1);
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog never closes itself";
}

TEST_F(ProgressDialogTest, CommandsThatAskAndCommandsThatDoNot)
{
    Show();
    // The low word of wParam is the control id and the high word the notification code. A plain id
    // has code 0, a click; BN_SETFOCUS with IDCANCEL has the right id but must not ask.
    static const struct {
        const char *name;
        void (*send)(HWND dialog);
        bool asks;
    } commands[] = {
        {"close box", [](HWND d) { SendMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
        {"IDCANCEL", [](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); }, true},
        {"IDOK, taken for Cancel", [](HWND d) { SendMessageA(d, WM_COMMAND, IDOK, 0); }, true},
        {"IDCANCEL with a notification code", [](HWND d) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_SETFOCUS), 0); }, false},
        {"another id", [](HWND d) { SendMessageA(d, WM_COMMAND, ID_METER, 0); }, false},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.name);
        // Only rows that should ask get an answer set up, always No, so cancelRequested stays 0
        // and Cancel stays enabled for the next row.
        if (c.asks)
            Boxes().Answer(IDNO);
        c.send(dialog);
        PumpMessages();  // the close box's IDCANCEL arrives through the queue
        std::vector<RecordedBox> boxes = Boxes().Take();
        EXPECT_EQ(boxes.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(setupState.cancelRequested, 0);
        EXPECT_TRUE(CancelEnabled());
    }
}

TEST_F(ProgressDialogTest, ShowingAgainClearsTheNameAndEnablesCancelButKeepsTheRequest)
{
    Show();
    Boxes().Answer(IDYES);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    // Empties the record; the box's contents are checked in other tests.
    Boxes().Take();
    ASSERT_EQ(setupState.cancelRequested, 1);
    SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("TARVIK32.EX_"));
    ShowWindow(dialog, SW_HIDE);
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "TARVIK32.EX_") << "hiding changes nothing";
    EXPECT_FALSE(CancelEnabled());
    Show();
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "");
    EXPECT_TRUE(CancelEnabled());
    // An enabled Cancel button does not mean that the run goes on: the request outlasts the hide
    // and show, and both reports and drains still reply 1.
    EXPECT_EQ(setupState.cancelRequested, 1);
    EXPECT_EQ(Progress(0), 1);
    EXPECT_EQ(PumpMessages(), 1);
}
