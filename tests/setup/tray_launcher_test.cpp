// The tray launcher's close command, against the launcher stand-in in a process of its own: sent
// only to the launcher's own window when it announces itself, never to another program's window.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/product.h"
#include "setup/startup_checks.h"
#include "setup/trace.h"
#include "tests/support/helper_process.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/temp_dir.h"

namespace {
const char kLauncherClass[] = "TarvikTrayletStandin";

// The unsigned decimal form in which the second test expects the launcher to have recorded its
// handle.
std::string Decimal(HWND window)
{
    return std::to_string(reinterpret_cast<ULONG_PTR>(window));
}

// A launcher ended by force (a failed test) leaves its atom behind; it goes with the test.
struct AtomCleanup {
    ~AtomCleanup()
    {
        for (int i = 0; i < 16 && GlobalFindAtomA(TRAY_LAUNCHER_ATOM); ++i)
            GlobalDeleteAtom(GlobalFindAtomA(TRAY_LAUNCHER_ATOM));
    }
};

// The condition is a plain function pointer, so a lambda passed here must not capture anything.
bool WaitFor(bool (*condition)(), DWORD timeoutMs = 10000)
{
    DWORD start = GetTickCount();
    while (!condition()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it is 0x20, or 32 ms.
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}

TEST(TrayLauncher, TheRecordedHandleIsReadAsAtolReadsIt)
{
    SavedRegistryValue saved(HKEY_CURRENT_USER, TRAY_LAUNCHER_KEY, TRAY_LAUNCHER_VALUE);
    static const struct {
        const char *name;
        const char *text;  // null: no value
        ULONG_PTR handle;
    } cases[] = {
        {"digits", "4242", 4242},
        {"digits followed by abc", "123abc", 123},
        {"leading blanks", "  77", 77},
        {"a plus sign", "+9", 9},
        {"no number", "abc", 0},
        {"empty", "", 0},
        {"no value", nullptr, 0},
        {"longer than the 32 bytes read", "1111111111111111111111111111111111111111", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) {
            ASSERT_TRUE(saved.Set(c.text));
        }
        else
            saved.Remove();
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(GetTrayLauncherWindow()), c.handle);
    }
}

// The launcher stand-in, started and announced; its atom and registry value go with the test.
struct AnnouncedLauncher {
    AtomCleanup atomCleanup;
    SavedRegistryValue saved{HKEY_CURRENT_USER, TRAY_LAUNCHER_KEY, TRAY_LAUNCHER_VALUE};
    HelperProcess process;
    bool Start()
    {
        EXPECT_EQ(GlobalFindAtomA(TRAY_LAUNCHER_ATOM), 0) << "a launcher's atom is left in the test prefix";
        bool announced = process.Start(BesideTests(TRAY_LAUNCHER_PROGRAM), "", kLauncherClass)
                         && WaitFor([] { return GlobalFindAtomA(TRAY_LAUNCHER_ATOM) != 0; });
        EXPECT_TRUE(announced) << "the launcher did not start or announce itself";
        return announced && GlobalFindAtomA(TRAY_LAUNCHER_ATOM) != 0;
    }
};

TEST(TrayLauncher, ARunningLauncherClosesAndTakesItsAnnouncementAlong)
{
    AnnouncedLauncher announced;
    ASSERT_TRUE(announced.Start());
    HelperProcess &launcher = announced.process;
    std::string recorded;
    ASSERT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, TRAY_LAUNCHER_KEY, TRAY_LAUNCHER_VALUE, &recorded));
    EXPECT_EQ(recorded, Decimal(launcher.Window()));
    EXPECT_EQ(IsTrayLauncherWindow(launcher.Window()), 1);

    CloseTrayLauncher();
    EXPECT_FALSE(IsWindow(launcher.Window())) << "the command is sent, so the window is gone when it returns";
    EXPECT_TRUE(launcher.WaitExit());
    EXPECT_EQ(GlobalFindAtomA(TRAY_LAUNCHER_ATOM), 0);
    EXPECT_FALSE(ReadRegistryText(HKEY_CURRENT_USER, TRAY_LAUNCHER_KEY, TRAY_LAUNCHER_VALUE, nullptr));
}

// The atom and the value set by the test for a launcher (or another program) that announces
// nothing itself; whether the window received command 3 shows in whether it is still there.
TEST(TrayLauncher, TheCommandGoesOnlyToTheLaunchersOwnAnnouncedWindow)
{
    enum ValueKind { kHandle, kHandleAbc, kNoValue, kNotANumber };
    static const struct {
        const char *name;
        bool otherProgram;  // the stand-in copied under another program name
        bool atom;
        ValueKind value;
        bool closes;
    } cases[] = {
        {"the launcher's handle followed by abc", false, true, kHandleAbc, true},
        {"the launcher's handle without the atom", false, false, kHandle, false},
        {"the atom without the value", false, true, kNoValue, false},
        {"a value that is no number", false, true, kNotANumber, false},
        {"a stale number naming another program's window", true, true, kHandle, false},
    };
    ASSERT_EQ(GlobalFindAtomA(TRAY_LAUNCHER_ATOM), 0) << "a launcher's atom is left in the test prefix";
    AtomCleanup atomCleanup;
    TempDir folder;
    std::string other = folder / "otherprog.exe";
    ASSERT_TRUE(CopyFileA(BesideTests(TRAY_LAUNCHER_PROGRAM).c_str(), other.c_str(), FALSE));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SavedRegistryValue saved(HKEY_CURRENT_USER, TRAY_LAUNCHER_KEY, TRAY_LAUNCHER_VALUE);
        HelperProcess program;
        ASSERT_TRUE(program.Start(c.otherProgram ? other : BesideTests(TRAY_LAUNCHER_PROGRAM), "/noatom /novalue",
                                  kLauncherClass));
        EXPECT_EQ(IsTrayLauncherWindow(program.Window()), c.otherProgram ? 0 : 1);
        switch (c.value) {
        case kHandle: ASSERT_TRUE(saved.Set(Decimal(program.Window()))); break;
        case kHandleAbc: ASSERT_TRUE(saved.Set(Decimal(program.Window()) + "abc")); break;
        case kNoValue: saved.Remove(); break;
        case kNotANumber: ASSERT_TRUE(saved.Set("abc")); break;
        }
        ATOM atom = c.atom ? GlobalAddAtomA(TRAY_LAUNCHER_ATOM) : 0;
        static std::vector<std::string> traced;
        traced.clear();
        SetTraceHook([](const char *line) { traced.push_back(line); });
        CloseTrayLauncher();
        SetTraceHook(nullptr);
        EXPECT_EQ(IsWindow(program.Window()) == FALSE, c.closes);
        // The log tells the administrator why a launcher was left alone.
        std::vector<std::string> expected;
        if (c.otherProgram)
            expected.push_back("Tray launcher window " + Decimal(program.Window()) + " is not the launcher's");
        EXPECT_EQ(traced, expected);
        if (atom)
            GlobalDeleteAtom(atom);
        program.Close();
    }
}
}  // namespace

// The launcher is told to close only once no running copy holds the run: Cancel to a running
// main program ends the checks with the launcher still running.
TEST(TrayLauncher, CancelToARunningCopyLeavesTheLauncherRunning)
{
    AnnouncedLauncher announced;
    ASSERT_TRUE(announced.Start());
    HelperProcess &launcher = announced.process;
    HelperProcess running;
    ASSERT_TRUE(running.Start(BesideTests("classwindow.exe"), OLD_MAIN_WINDOW_CLASS, OLD_MAIN_WINDOW_CLASS));
    Boxes().Answer(IDCANCEL);
    EXPECT_EQ(RunStartupChecks(nullptr), 0);
    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Setup cannot install Tarvik now because another version of Tarvik is running.", 0), 0u);
    EXPECT_TRUE(IsWindow(launcher.Window())) << "the launcher was closed before the wait";
    EXPECT_TRUE(running.Close());
    CloseTrayLauncher();
    EXPECT_TRUE(launcher.WaitExit());
}
