// The progress dialog created as the run creates it, reported to and cancelled as a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "common/messages.h"
#include "common/window_messages.h"
#include "progress/companion.h"
#include "progress/meter.h"
#include "progress/progress_dlg.h"
#include "res/dialog.h"
#include "res/string_ids.h"
#include "setup/run.h"
#include "setup/setup_state.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace {
// Compared whole with the recorded box text, so the line break between the two sentences is
// checked too.
const char confirmText[] = "Setup has not completed installing the software.\nAre you sure you want to cancel?";

// Lets the name line's pace (20 ms of GetTickCount) run out.
void WaitOutTheNamePace()
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 25)
        Sleep(1);
}

// Counts the texts set on the name line, on the way to the static's own window procedure.
int lineSets;
WNDPROC lineProc;
LRESULT CALLBACK CountLineSets(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT)
        ++lineSets;
    return CallWindowProcA(lineProc, window, message, wParam, lParam);
}

// A user's click on Cancel: the button's mouse messages wait in the queue for the next drain.
void PostClickOnCancelOf(HWND dialog)
{
    HWND button = GetDlgItem(dialog, IDCANCEL);
    RECT r;
    GetClientRect(button, &r);
    LPARAM point = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(button, WM_LBUTTONUP, 0, point);
}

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
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
    }
    LRESULT Progress(WPARAM position)
    {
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
    void PostClickOnCancel() { PostClickOnCancelOf(dialog); }
    void ExpectConfirmationBox()
    {
        RecordedBox box = TakeOneBox(dialog, confirmText);
        EXPECT_EQ(box.caption, "Tarvik Setup");
        EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(box.icon, BoxIcon::Question);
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
    // Each name is read after the flush that ends an extraction: names that come within the
    // pace of the name line wait, and the flush shows the one given last.
    static const struct {
        const char *name;
        const char *shown;
        const char *why;
    } names[] = {
        {"README.TXT", "README.TXT", "the first name"},
        {"README.TXT", "README.TXT", "the same name again"},
        {"", "", "an empty name clears the line"},
        {"README.TXT", "README.TXT", "a name after the line was cleared"},
    };
    for (const auto &n : names) {
        SCOPED_TRACE(n.why);
        SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>(n.name));
        ShowPendingName(dialog);
        EXPECT_EQ(ItemText(dialog, ID_FILENAME), n.shown);
    }
    for (const char *name : {"A.DAT", "B.DAT", "C.DAT"})
        SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>(name));
    ShowPendingName(dialog);
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "C.DAT") << "the latest name wins";
    ShowWindow(dialog, SW_HIDE);
    Show();
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "") << "showing the dialog again clears the line";
    ShowPendingName(dialog);
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "") << "and no name waits to come back";
    SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("C.DAT"));
    ShowPendingName(dialog);
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "C.DAT") << "the name is compared with what is shown";

    SendDlgItemMessageA(dialog, ID_METER, MM_SETRANGE, 1000, 0);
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
        setupState.bytesCopied = c.bytesCopied;
        EXPECT_EQ(Progress(c.position), 0) << "no cancel requested";
        EXPECT_EQ(MeterPos(), c.meter);
    }
}

// Each dialog answers the workers' messages with its own controls and its own extraction position,
// whichever dialog the run holds as its progress dialog.
TEST_F(ProgressDialogTest, EachDialogKeepsItsOwnNameLineMeterAndPosition)
{
    Show();
    HWND other = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS), nullptr,
                                    ProgressDlgProc, 0);
    ASSERT_NE(other, nullptr);
    ShowWindow(other, SW_SHOW);
    for (HWND d : {dialog, other})
        SendDlgItemMessageA(d, ID_METER, MM_SETRANGE, 1000, 0);
    setupState.bytesCopied = 0;
    EXPECT_EQ(Progress(40), 0);
    EXPECT_EQ(SendMessageA(other, UM_PROGRESS, 7, 0), 0);
    SendMessageA(other, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("OTHER.DAT"));
    ShowPendingName(other);
    EXPECT_EQ(ItemText(other, ID_FILENAME), "OTHER.DAT");
    EXPECT_EQ(ItemText(dialog, ID_FILENAME), "") << "the run's dialog is left alone";
    EXPECT_EQ(SendDlgItemMessageA(other, ID_METER, MM_GETPOS, 0, 0), 7);
    EXPECT_EQ(MeterPos(), 40);
    setupState.bytesCopied = 20480;  // two units of the companion copy on top of each position
    ShowWorkDone(dialog);
    ShowWorkDone(other);
    EXPECT_EQ(MeterPos(), 42);
    EXPECT_EQ(SendDlgItemMessageA(other, ID_METER, MM_GETPOS, 0, 0), 9);
    setupState.bytesCopied = 0;
    DestroyWindow(other);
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

// Under Wine every text set on the line and its repaint cost a quarter of a millisecond or more:
// a burst of names sets it at most once per 20 ms, and what is left waiting is the latest name,
// which the next report or drain after the pace shows.
TEST_F(ProgressDialogTest, TheNameLineIsPacedAndTheLatestNameWins)
{
    Show();
    HWND line = GetDlgItem(dialog, ID_FILENAME);
    lineSets = 0;
    lineProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(line, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountLineSets)));
    const int burst = 2000;
    DWORD start = GetTickCount();
    char name[32];
    for (int i = 0; i < burst; ++i) {
        wsprintfA(name, "FILE%04d.DAT", i);
        SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>(name));
        SendMessageA(dialog, UM_PROGRESS, i, 0);
    }
    DWORD elapsed = GetTickCount() - start;
    EXPECT_LE(lineSets, 2 + static_cast<int>(elapsed / 20)) << burst << " names in " << elapsed << " ms";
    EXPECT_GE(lineSets, 1) << "the first name is shown at once";

    static const struct {
        const char *name;
        LRESULT (*after)(HWND dialog);
    } ways[] = {
        {"a report", [](HWND d) { return SendMessageA(d, UM_PROGRESS, 0, 0); }},
        {"a queue drain", [](HWND) { return static_cast<LRESULT>(PumpMessages()); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("EARLIER.DAT"));
        SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>(way.name));
        WaitOutTheNamePace();
        EXPECT_EQ(way.after(dialog), 0);
        EXPECT_EQ(ItemText(dialog, ID_FILENAME), way.name) << "shown after the pace, the latest of the two";
    }
    SetWindowLongPtrA(line, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(lineProc));
}

// A box over the progress dialog is about the file being written: the name waiting is shown
// before the box comes up.
TEST_F(ProgressDialogTest, ABoxOfTheDialogFindsTheLatestNameOnTheLine)
{
    Show();
    static const struct {
        const char *name;
        void (*raise)(HWND dialog);
    } boxes[] = {
        {"the cancel confirmation",
         [](HWND d) {
             PostClickOnCancelOf(d);
             PumpMessages();
         }},
        {"a copy failure", [](HWND) { ReportCopyError(MSG_ERROR_WRITING, "A", "B", nullptr); }},
    };
    for (const auto &box : boxes) {
        SCOPED_TRACE(box.name);
        SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("EARLIER.DAT"));
        SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>(box.name));
        std::string seen;
        HWND d = dialog;
        Boxes().AnswerWith([&seen, d](const RecordedBox &, HWND) {
            seen = ItemText(d, ID_FILENAME);
            return IDNO;
        });
        box.raise(dialog);
        EXPECT_EQ(Boxes().Take().size(), 1u);
        EXPECT_EQ(seen, box.name) << "the line while the box is up";
    }
    EXPECT_EQ(setupState.cancelRequested, 0);
}

// The extraction as the run makes it, on a medium of three entries: whatever its end, the line
// shows the last entry named; one that fails shows its name before the engine's box too.
TEST_F(ProgressDialogTest, TheLastEntryNamedStandsOnTheLineWhenTheExtractionEnds)
{
    Show();
    TempDir medium;
    static const struct {
        const char *name;
        bool badLastCrc;
        int result;
    } runs[] = {
        {"a complete extraction", false, 1},
        {"a bad CRC in the last entry", true, 0},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        std::vector<std::pair<std::string, std::string>> entries = {
            {"first.txt", "one"}, {"second.txt", "two"}, {"last.txt", "three"}};
        std::string archive = StoredZip(entries);
        if (run.badLastCrc) {
            size_t crcAt = 0;  // the CRC field of the third local header
            for (int i = 0; i < 2; ++i)
                crcAt += 30 + entries[i].first.size() + entries[i].second.size();
            crcAt += 14;
            archive.replace(crcAt, 4, std::string(4, '\x77'));
        }
        ASSERT_TRUE(WriteFileBytes(medium / "setup.tk", archive));
        TempDir install;
        lstrcpyA(setupState.sourceDir, medium.Path().c_str());
        lstrcpyA(setupState.installDir, install.Path().c_str());
        std::string seen;
        if (run.badLastCrc) {
            HWND d = dialog;
            Boxes().AnswerWith([&seen, d](const RecordedBox &, HWND) {
                seen = ItemText(d, ID_FILENAME);
                return IDOK;
            });
        }
        SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>(""));
        ShowPendingName(dialog);
        ASSERT_EQ(ItemText(dialog, ID_FILENAME), "");
        EXPECT_EQ(ExtractSetupArchive(dialog, nullptr), run.result);
        std::vector<RecordedBox> shown = Boxes().Take();
        ASSERT_EQ(shown.size(), run.badLastCrc ? 1u : 0u);
        if (run.badLastCrc) {
            EXPECT_EQ(shown[0].owner, dialog);
            EXPECT_EQ(seen, "last.txt") << "the line while the engine's box is up";
        }
        EXPECT_EQ(ItemText(dialog, ID_FILENAME), "last.txt");
    }
}
