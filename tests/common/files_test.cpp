// FileExists, CanOpenExclusive and WaitExclusive against real files, one of them held by another process.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/files.h"
#include "tests/support/file_holder.h"
#include "tests/support/temp_dir.h"

TEST(FileExists, FillsTheRecordFromTheFirstMatch)
{
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp / "data.bin", std::string(1234, 'x')));
    WIN32_FIND_DATAA record = {};
    EXPECT_TRUE(FileExists((temp / "data.bin").c_str(), &record));
    EXPECT_STREQ(record.cFileName, "data.bin");
    EXPECT_EQ(record.nFileSizeLow, 1234u);
    EXPECT_TRUE(FileExists((temp / "*.bin").c_str(), &record));
    EXPECT_FALSE(FileExists((temp / "missing.bin").c_str(), &record));
    EXPECT_FALSE(FileExists((temp / "nofolder\\data.bin").c_str(), &record));
    EXPECT_FALSE(FileExists("", &record));
}

TEST(CanOpenExclusive, NullAndEmptyNamesPass)
{
    EXPECT_TRUE(CanOpenExclusive(nullptr));
    EXPECT_TRUE(CanOpenExclusive(""));
}

TEST(CanOpenExclusive, RefusesAFileAnotherProcessHoldsAndAMissingFile)
{
    TempDir temp;
    std::string path = temp / "held.dll";
    ASSERT_TRUE(WriteFileBytes(path, "dll"));
    EXPECT_TRUE(CanOpenExclusive(path.c_str()));
    EXPECT_FALSE(CanOpenExclusive((temp / "missing.dll").c_str()));
    FileHolder holder(path);
    ASSERT_TRUE(holder.Holding());
    EXPECT_FALSE(CanOpenExclusive(path.c_str()));
    holder.Release();
    EXPECT_TRUE(CanOpenExclusive(path.c_str()));
}

namespace {
int messagesHandled;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP) {
        ++messagesHandled;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateCountingWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TkCountingWindow";
    RegisterClassA(&wc);
    return CreateWindowA("TkCountingWindow", "", WS_OVERLAPPED, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}
}  // namespace

TEST(WaitExclusive, ZeroLimitFailsWithoutTrying)
{
    TempDir temp;
    std::string path = temp / "free.dll";
    ASSERT_TRUE(WriteFileBytes(path, "dll"));
    EXPECT_FALSE(WaitExclusive(path.c_str(), 0));
    EXPECT_TRUE(WaitExclusive(path.c_str(), 1000));
}

TEST(WaitExclusive, GivesUpOnAHeldFileAfterTheLimitWhileHandlingMessages)
{
    TempDir temp;
    std::string path = temp / "held.dll";
    ASSERT_TRUE(WriteFileBytes(path, "dll"));
    FileHolder holder(path);
    ASSERT_TRUE(holder.Holding());
    HWND window = CreateCountingWindow();
    ASSERT_NE(window, nullptr);
    messagesHandled = 0;
    PostMessageA(window, WM_APP, 0, 0);
    PostMessageA(window, WM_APP, 0, 0);
    DWORD start = GetTickCount();
    EXPECT_FALSE(WaitExclusive(path.c_str(), 300));
    DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 300u);
    EXPECT_EQ(messagesHandled, 2);
    DestroyWindow(window);
}

TEST(WaitExclusive, SucceedsOnceTheOtherProcessLetsGo)
{
    TempDir temp;
    std::string path = temp / "held.dll";
    ASSERT_TRUE(WriteFileBytes(path, "dll"));
    auto *holder = new FileHolder(path);
    ASSERT_TRUE(holder->Holding());
    // The holder is released from a window message handled inside the wait's queue drain.
    static FileHolder *toRelease;
    toRelease = holder;
    struct Local {
        static void CALLBACK Release(HWND, UINT, UINT_PTR timer, DWORD)
        {
            KillTimer(nullptr, timer);
            toRelease->Release();
        }
    };
    SetTimer(nullptr, 0, 100, Local::Release);
    EXPECT_TRUE(WaitExclusive(path.c_str(), 10000));
    delete holder;
}

namespace {
// The real clock, each reading counted.
DWORD clockReadings;
DWORD WINAPI CountedTicks()
{
    ++clockReadings;
    return GetTickCount();
}
}  // namespace

// Between probes the wait sleeps until input comes or a few tens of milliseconds pass, so that a
// second's wait for a held file leaves the processor free: it probes a few dozen times, reading the
// clock twice a probe, where a wait that polls without pause probes thousands of times.
TEST(WaitExclusive, PausesBetweenProbes)
{
    TempDir temp;
    std::string path = temp / "held.dll";
    ASSERT_TRUE(WriteFileBytes(path, "dll"));
    FileHolder holder(path);
    ASSERT_TRUE(holder.Holding());
    clockReadings = 0;
    SetTickSource(CountedTicks);
    DWORD start = GetTickCount();
    bool result = WaitExclusive(path.c_str(), 1000);
    DWORD elapsed = GetTickCount() - start;
    SetTickSource(nullptr);
    EXPECT_FALSE(result);
    EXPECT_GE(elapsed, 1000u);
    // 1000 ms at a probe per 30 ms at the most: about 34 probes and 68 readings.
    EXPECT_LE(clockReadings, 120u) << "clock readings over a " << elapsed << " ms wait";
    EXPECT_GE(clockReadings, 20u) << "the wait did not probe through its time";
}

namespace {
// Stands for a tick counter that wraps from 0xFFFFFFxx to 0 during the wait, as it does after
// 49.7 days of uptime: every reading advances 10 ms, starting 50 ms before the wrap.
DWORD fakeTicks;
DWORD WINAPI WrappingTicks()
{
    DWORD now = fakeTicks;
    fakeTicks += 10;
    return now;
}
}  // namespace

TEST(WaitExclusive, KeepsItsLimitWhenTheTickCounterWraps)
{
    TempDir temp;
    std::string path = temp / "held.dll";
    ASSERT_TRUE(WriteFileBytes(path, "dll"));
    FileHolder holder(path);
    ASSERT_TRUE(holder.Holding());
    fakeTicks = 0xFFFFFFFFu - 50;
    SetTickSource(WrappingTicks);
    bool result = WaitExclusive(path.c_str(), 200);
    DWORD readings = (fakeTicks - (0xFFFFFFFFu - 50)) / 10;
    SetTickSource(nullptr);
    EXPECT_FALSE(result);
    // About 200 ms of fake time: neither given up at the wrap nor waiting for a deadline that
    // never comes.
    EXPECT_GE(readings, 20u);
    EXPECT_LE(readings, 23u);
}
