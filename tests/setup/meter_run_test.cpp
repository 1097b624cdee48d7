// The meter over a whole run of WinMain on an ordinary medium: its positions only grow and end at
// the full range, through the extraction and the companion copy.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/product.h"
#include "common/window_messages.h"
#include "res/dialog.h"
#include "setup/setup_state.h"
#include "tests/support/helper_process.h"
#include "tests/support/medium_maker.h"
#include "tests/support/temp_dir.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show);

namespace {
const char targetVariable[] = "TK_METER_RUN_TARGET";

struct MeterMessage {
    UINT message;
    WPARAM value;
};
std::vector<MeterMessage> meterMessages;
WPARAM lastReport;  // the position of the extraction's last UM_PROGRESS to the dialog
std::string target;

// Sees every message sent on this thread before its window procedure does.
LRESULT CALLBACK WatchMeter(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT *sent = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && sent->message == UM_PROGRESS && sent->hwnd == setupState.progressDialog)
        lastReport = sent->wParam;
    if (code == HC_ACTION && (sent->message == MM_SETPOS || sent->message == MM_SETRANGE)) {
        char className[16];
        if (GetClassNameA(sent->hwnd, className, sizeof className) && lstrcmpA(className, "Meter") == 0)
            meterMessages.push_back({sent->message, sent->wParam});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK FindFolderDialog(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && GetDlgItem(window, ID_DESTPATH)) {
        *reinterpret_cast<HWND *>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Types the target folder into the install-folder dialog and presses OK, as a user does.
void CALLBACK AcceptFolder(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindFolderDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog) {
        KillTimer(nullptr, timer);
        SetDlgItemTextA(dialog, ID_DESTPATH, target.c_str());
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
}

void WriteStamped(const std::string &path, size_t size, const FILETIME &time)
{
    std::string text;
    while (text.size() < size)
        text += "Companion text of the Tarvik medium.\r\n";
    text.resize(size);
    ASSERT_TRUE(WriteFileBytes(path, text));
    ASSERT_TRUE(SetWriteTime(path, time));
}
}  // namespace

// The run needs this executable as the setup program on the medium (WinMain takes the medium's
// folder from its own path), so the test copies it there and runs the child test in that copy.
TEST(MeterOverARun, OnlyGrowsAndEndsFull)
{
    TempDir medium;
    std::string exe = medium / "SETUP.EXE";
    ASSERT_TRUE(CopyFileA(TestExecutable().c_str(), exe.c_str(), FALSE));
    // The archive of an ordinary product of some 400 KB, laid out by tkmedium.
    TempDir scratch;
    std::string output;
    ASSERT_EQ(RunTkmedium("", std::string(TK_TESTDATA_WIN) + "product-mid", std::string(TK_TESTDATA_WIN) + "companions",
                          scratch / "medium", output),
              0)
        << output;
    ASSERT_TRUE(CopyFileA((scratch / "medium\\setup.tk").c_str(), (medium / "setup.tk").c_str(), FALSE));
    WIN32_FILE_ATTRIBUTE_DATA own = {};
    GetFileAttributesExA(exe.c_str(), GetFileExInfoStandard, &own);
    // 45,000 bytes of companion files: four meter units, copied after some 33 units of archive.
    static const size_t companionSizes[COMPANION_COUNT] = {30000, 2000, 9000, 1000, 2000, 200, 800};
    for (int row = 0; row < COMPANION_COUNT; ++row)
        WriteStamped(medium / COMPANION_NAMES[row], companionSizes[row], own.ftLastWriteTime);

    std::string command = "\"" + exe + "\" --gtest_filter=MeterOverARunChild.*";
    SetEnvironmentVariableA(targetVariable, (medium / "target").c_str());
    SetEnvironmentVariableA("TK_STANDIN_SECONDS", "0");  // the main program the run starts ends at once
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                  medium.Path().c_str(), &startup, &process);
    SetEnvironmentVariableA(targetVariable, nullptr);
    SetEnvironmentVariableA("TK_STANDIN_SECONDS", nullptr);
    ASSERT_TRUE(started) << command;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 40000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u) << "the run's checks failed in the copy (its output is above)";
    EXPECT_EQ(ReadFileBytes(medium / "target\\README.TXT").size(), 30000u);
}

// The copy's side: WinMain from start to end with the meter watched.
TEST(MeterOverARunChild, Run)
{
    char buffer[MAX_PATH];
    if (!GetEnvironmentVariableA(targetVariable, buffer, sizeof buffer))
        GTEST_SKIP() << "runs only in the copy that MeterOverARun starts";
    target = buffer;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchMeter, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    UINT_PTR timer = SetTimer(nullptr, 0, 20, AcceptFolder);
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char *>(""), SW_SHOW), 0);
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(hook);

    ASSERT_GT(setupState.totalKB / 10, 30u) << "an archive of some 400 KB";
    EXPECT_GT(lastReport, 25u) << "the extraction moved the meter";
    EXPECT_EQ(setupState.bytesCopied, 45000u) << "the copy moved it too";
    // The meter starts itself at 50 % when it is created; the run's own messages begin with its
    // position 0 and its range.
    size_t start = 0;
    while (start + 1 < meterMessages.size()
           && !(meterMessages[start].message == MM_SETPOS && meterMessages[start].value == 0
                && meterMessages[start + 1].message == MM_SETRANGE))
        ++start;
    ASSERT_LT(start + 1, meterMessages.size()) << "the run never set the meter to 0 and its range";
    WPARAM range = 0, last = 0;
    int positions = 0;
    for (size_t i = start; i < meterMessages.size(); ++i) {
        const MeterMessage &m = meterMessages[i];
        if (m.message == MM_SETRANGE) {
            range = m.value;
            continue;
        }
        SCOPED_TRACE(testing::Message() << "position " << positions << ": " << m.value);
        EXPECT_GE(m.value, last) << "the meter ran backwards";
        if (range) {
            EXPECT_LE(m.value, range);
        }
        last = m.value;
        ++positions;
    }
    EXPECT_EQ(range, setupState.totalKB / 10);
    EXPECT_EQ(last, range) << "the meter ends full";
    EXPECT_GT(positions, 10) << "the meter moved through the run";
}
