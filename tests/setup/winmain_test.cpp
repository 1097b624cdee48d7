// WinMain in-process: the order of its steps as its trace lines show them, and what it leaves in
// the setup state, up to the install-folder dialog, which the test cancels.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/window_messages.h"
#include "res/dialog.h"
#include "setup/setup_state.h"
#include "setup/trace.h"
#include "tests/setup/run_medium.h"
#include "tests/support/helper_process.h"
#include "tests/support/medium_maker.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/temp_dir.h"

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

    std::string folder = BesideTests("");
    const std::vector<std::string> expected = {
        "Setup has been started",
        "One setup at a time: holding Global\\Tarvik Setup",
        "Calling unload fmx",
        "Setup install file is D:\\kit\\x.ins",
        "Determining source directory",
        "Source Directory is: " + folder,
        // The suggestion, which the dialog's field then shows.
        "Getting Program Files Directory",
        "See if we have an existing association",
        "registering control class",
        "Checking volume label",
        "Displaying Welcome Dialog",
        std::string("Message box: ") + kClosing1006,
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
    FILETIME own = WriteTime(TestExecutable());
    EXPECT_EQ(CompareFileTime(&setupState.setupFileTime, &own), 0);
    EXPECT_EQ(setupState.labelMatch, 0);

    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kClosing1006);
    EXPECT_EQ(boxes[0].caption, "Tarvik Setup");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].icon, BoxIcon::Information);
}

namespace {
// Refuses the creation of the thread's next dialog (class #32770), as a system short of window
// resources would: DialogBoxParamA then returns -1.
struct DialogRefusal {
    static DialogRefusal *current;
    HHOOK hook = SetWindowsHookExA(WH_CBT, Refuse, nullptr, GetCurrentThreadId());
    bool refused = false;
    DialogRefusal() { current = this; }
    ~DialogRefusal()
    {
        UnhookWindowsHookEx(hook);
        current = nullptr;
    }
    static LRESULT CALLBACK Refuse(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_CREATEWND && current && !current->refused) {
            const char *className = reinterpret_cast<CBT_CREATEWNDA *>(lParam)->lpcs->lpszClass;
            bool dialog = IS_INTRESOURCE(className) ? reinterpret_cast<ULONG_PTR>(className) == 32770
                                                    : lstrcmpiA(className, "#32770") == 0;
            if (dialog) {
                current->refused = true;
                return 1;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};
DialogRefusal *DialogRefusal::current;
}  // namespace

// An install-folder dialog that cannot be created has accepted no folder: the run ends with 1006
// as after a cancel, and nothing is extracted.
TEST(WinMain, AFolderDialogThatCannotBeCreatedEndsWith1006)
{
    traced.clear();
    SetTraceHook(Record);
    Boxes().Answer(IDOK);
    int exitCode;
    bool refused;
    {
        DialogRefusal refusal;
        exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char *>(""), SW_SHOW);
        refused = refusal.refused;
    }
    SetTraceHook(nullptr);
    EXPECT_TRUE(refused) << "the dialog was created";
    EXPECT_EQ(exitCode, 0);
    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kClosing1006);
    for (const std::string &line : traced) {
        EXPECT_NE(line, "Extracting setup.tk") << "the run went on to the extraction";
    }
}

namespace {
// Every MM_SETRANGE and MM_SETPOS that reaches a meter of this thread, seen by a WH_CALLWNDPROC
// hook as the meter receives it.
struct MeterWatch {
    static MeterWatch *current;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, Observe, nullptr, GetCurrentThreadId());
    WPARAM range = 0, position = 0;
    bool seen = false;
    MeterWatch() { current = this; }
    ~MeterWatch()
    {
        UnhookWindowsHookEx(hook);
        current = nullptr;
    }
    static LRESULT CALLBACK Observe(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
        char className[16];
        if (code == HC_ACTION && current && (call->message == MM_SETRANGE || call->message == MM_SETPOS)
            && GetClassNameA(call->hwnd, className, sizeof className) && lstrcmpiA(className, "Meter") == 0) {
            (call->message == MM_SETRANGE ? current->range : current->position) = call->wParam;
            current->seen = true;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};
MeterWatch *MeterWatch::current;

// A top-level window of the test's thread: a task-modal box without owner disables it.
struct ThreadWindow {
    HWND window = CreateWindowA("STATIC", "test", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr,
                                nullptr);
    ~ThreadWindow() { DestroyWindow(window); }
};

std::string acceptFolder;

// Types the folder into the install-folder dialog as soon as it shows, and presses OK.
void CALLBACK AcceptFolderDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindFolderDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog && GetDlgItem(dialog, ID_DESTPATH)) {
        KillTimer(nullptr, timer);
        SetDlgItemTextA(dialog, ID_DESTPATH, acceptFolder.c_str());
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
}

struct ClosingBox {
    bool taskModal = false;
    bool progressAlive = false;
};

// Answers the closing 1006 with what the screen shows meanwhile.
void AnswerClosingBox(HWND other, ClosingBox *seen)
{
    Boxes().AnswerWith([other, seen](const RecordedBox &box, HWND) {
        EXPECT_EQ(box.text, kClosing1006);
        seen->taskModal = !IsWindowEnabled(other);
        seen->progressAlive = setupState.progressDialog && IsWindow(setupState.progressDialog);
        return IDOK;
    });
}
}  // namespace

TEST(WinMain, TheClosingBoxAfterACancelledFolderDialogIsTaskModal)
{
    ThreadWindow other;
    ClosingBox seen;
    AnswerClosingBox(other.window, &seen);
    UINT_PTR timer = SetTimer(nullptr, 0, 20, CancelFolderDialog);
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char *>(""), SW_SHOW), 0);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(seen.taskModal);
    EXPECT_EQ(Boxes().Take().size(), 1u);
}

// The late ends of a run, in-process: this test executable copied onto a medium beside setup.tk
// and run there for one test (WinMainOnAMedium.RunsToItsClosingBox), so that WinMain finds the
// archive beside its own module. The parent names the case through the environment.
TEST(WinMain, TheClosingBoxOfAFailedInstallationFollowsAFullMeter)
{
    static const struct {
        const char *name;
        bool damageData;       // a byte of data.bin changed; otherwise the main program renamed away
        const char *firstBox;  // the failing step's own message begins so
        const char *taskModal;
        const char *progressAlive;
    } cases[] = {
        {"a damaged entry: the dialog is gone, the box task-modal", true, "ZIP damaged: file ", "1", "0"},
        {"a failed rename: the dialog stays, the box not task-modal", false, "Cannot open ", "0", "1"},
    };
    std::string self = TestExecutable();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A medium laid out by tkmedium for this executable, whose copy then runs as the setup
        // program: the companion files carry its time.
        TempDir folder;
        TempDir target;
        std::string medium = folder / "medium";
        std::string output;
        ASSERT_EQ(RunTkmedium("-0", std::string(TK_TESTDATA_WIN) + "product-data",
                              std::string(TK_TESTDATA_WIN) + "companions", medium, output, self),
                  0)
            << output;
        std::string archive = medium + "\\setup.tk";
        if (c.damageData) {
            std::string bytes = ReadFileBytes(archive);
            size_t data = bytes.find("data.bin");
            ASSERT_NE(data, std::string::npos);
            bytes[data + 8 + 1000] ^= 0x55;  // inside data.bin's stored data, its CRC left as it was
            ASSERT_TRUE(WriteFileBytes(archive, bytes));
        } else {
            // The local header only: the directory, which the forecast reads, still lists it.
            ASSERT_EQ(ReplaceInFile(archive, "tarvik32.ex_", "tarvik32.exx", 1), 1);
        }
        std::string copy = medium + "\\setup_tests.exe";
        ASSERT_TRUE(CopyFileA(self.c_str(), copy.c_str(), FALSE));
        SetEnvironmentVariableA("TK_WINMAIN_TARGET", (target / "Tarvik").c_str());
        SetEnvironmentVariableA("TK_WINMAIN_FIRST_BOX", c.firstBox);
        SetEnvironmentVariableA("TK_WINMAIN_TASKMODAL", c.taskModal);
        SetEnvironmentVariableA("TK_WINMAIN_PROGRESS_ALIVE", c.progressAlive);
        std::string line = "\"" + copy + "\" --gtest_filter=WinMainOnAMedium.RunsToItsClosingBox";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child = {};
        BOOL started = CreateProcessA(copy.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      medium.c_str(), &startup, &child);
        SetEnvironmentVariableA("TK_WINMAIN_TARGET", nullptr);
        ASSERT_TRUE(started);
        bool ended = WaitForSingleObject(child.hProcess, 40000) == WAIT_OBJECT_0;
        if (!ended)
            TerminateProcess(child.hProcess, 99);
        WaitForSingleObject(child.hProcess, 5000);
        DWORD code = 99;
        GetExitCodeProcess(child.hProcess, &code);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
        EXPECT_TRUE(ended) << "the run on the medium did not end";
        EXPECT_EQ(code, 0u) << "the run on the medium failed its checks (its output is above)";
    }
}

TEST(WinMainOnAMedium, RunsToItsClosingBox)
{
    char target[MAX_PATH], firstBox[64], taskModal[4], progressAlive[4];
    if (!GetEnvironmentVariableA("TK_WINMAIN_TARGET", target, sizeof target))
        GTEST_SKIP() << "runs only when started by WinMain.TheClosingBoxOfAFailedInstallationFollowsAFullMeter";
    GetEnvironmentVariableA("TK_WINMAIN_FIRST_BOX", firstBox, sizeof firstBox);
    GetEnvironmentVariableA("TK_WINMAIN_TASKMODAL", taskModal, sizeof taskModal);
    GetEnvironmentVariableA("TK_WINMAIN_PROGRESS_ALIVE", progressAlive, sizeof progressAlive);
    acceptFolder = target;
    ThreadWindow other;
    ClosingBox seen;
    Boxes().Answer(IDOK);  // the failing step's own message
    AnswerClosingBox(other.window, &seen);
    MeterWatch meter;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, AcceptFolderDialog);
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char *>(""), SW_SHOW), 0);
    KillTimer(nullptr, timer);
    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text.rfind(firstBox, 0), 0u) << boxes[0].text;
    EXPECT_EQ(seen.taskModal, taskModal[0] == '1');
    EXPECT_EQ(seen.progressAlive, progressAlive[0] == '1');
    ASSERT_TRUE(meter.seen);
    EXPECT_GT(meter.range, 0u) << "the archive is large enough for the meter to count";
    EXPECT_EQ(meter.range, setupState.totalKB / 10);
    EXPECT_EQ(meter.position, meter.range) << "the meter is set full";
}
