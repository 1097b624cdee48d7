// The File Manager extension's unloading and the order of the start-up checks, against the File Manager stand-in in a process of its
// own and the real winfile.ini of the prefix (saved and put back).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/product.h"
#include "setup/startup_checks.h"
#include "setup/trace.h"
#include "tests/support/helper_process.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/temp_dir.h"

namespace {
// The private-profile calls take the bare name and look in the Windows folder by themselves;
// reading and writing the file's bytes needs this full path.
std::string WinfileIni()
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\" + FILE_MANAGER_PROFILE;
}

// winfile.ini as it was before the test (or its absence), put back at the end.
struct SavedWinfileIni {
    // Members are initialised in the order they are declared, so path must stay first: the two
    // below it use it.
    std::string path = WinfileIni();
    bool existed = Exists(path);
    std::string bytes = ReadFileBytes(path);
    ~SavedWinfileIni()
    {
        // This must come before the bytes are put back, or cached entries could still be written
        // over the restored file.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, FILE_MANAGER_PROFILE);  // flush the profile cache
        if (existed)
            WriteFileBytes(path, bytes);
        else
            DeleteFileA(path.c_str());
    }
};

std::vector<std::string> traced;
void Record(const char *line)
{
    // The line is copied into a string, so the pointer need not stay valid after the hook returns.
    traced.push_back(line);
}

// A missing entry reads as "", so a test checks for removal by comparing with the empty string.
std::string Entry()
{
    char text[MAX_PATH];
    GetPrivateProfileStringA(FILE_MANAGER_SECTION, FILE_MANAGER_ENTRY, "", text, sizeof text, FILE_MANAGER_PROFILE);
    return text;
}

TEST(FileManagerExtension, EachStateOfTheFileManagerGivesItsOutcome)
{
    enum FileManager { kNone, kReleases, kKeeps };
    static const struct {
        const char *name;
        bool listed;
        FileManager fileManager;
        int result;
        // False also for the row that was never listed, since Entry() gives "" there too.
        bool entryStays;
        bool box;
        std::vector<std::string> trace;  // what a log of the run says, in this order
    } cases[] = {
        {"not listed", false, kNone, 1, false, false, {"Inside unload FMX", "FMX not being used"}},
        {"listed, the File Manager not running", true, kNone, 1, true, false,
         {"Inside unload FMX", "FMX being used, see if it is running", "FMX is not running"}},
        {"listed, the File Manager lets go", true, kReleases, 1, false, false,
         {"Inside unload FMX", "FMX being used, see if it is running", "FMX needs to be unloaded",
          "FMX has been unloaded"}},
        {"listed, the File Manager keeps the DLL", true, kKeeps, 0, false, true,
         {"Inside unload FMX", "FMX being used, see if it is running", "FMX needs to be unloaded",
          "FMX could not be unloaded"}},
    };
    // Declared first and so destroyed last: winfile.ini is put back after the temporary folder is
    // gone, also when an ASSERT leaves the test early.
    SavedWinfileIni saved;
    TempDir folder;
    std::string dll = folder / "tkfmx32.dll";
    ASSERT_TRUE(WriteFileBytes(dll, "MZ extension stand-in"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A null value deletes the entry, so the unlisted row starts without one whatever
        // winfile.ini held before.
        WritePrivateProfileStringA(FILE_MANAGER_SECTION, FILE_MANAGER_ENTRY, c.listed ? dll.c_str() : nullptr, FILE_MANAGER_PROFILE);
        HelperProcess fileManager;
        if (c.fileManager != kNone) {
            ASSERT_TRUE(fileManager.Start(BesideTests("standin_winfile.exe"),
                                          "\"" + dll + "\"" + (c.fileManager == kKeeps ? " /keep" : ""), FILE_MANAGER_FRAME_CLASS));
            // Without a DLL that is really held, the later check that it was let go would prove
            // nothing.
            ASSERT_FALSE(CanOpenExclusive(dll.c_str())) << "the stand-in holds the DLL";
        }
        // The answer is queued beforehand because the box comes up inside the call below, which
        // returns only after it is answered.
        if (c.box)
            Boxes().Answer(IDOK);
        traced.clear();
        SetTraceHook(Record);
        DWORD start = GetTickCount();
        EXPECT_EQ(UnloadFileManagerExtension(), c.result);
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        DWORD spent = GetTickCount() - start;
        SetTraceHook(nullptr);
        std::vector<std::string> steps;
        // Lines that start with "Message box" are left out, since the table holds the unloading's
        // own steps and the box is checked separately below.
        for (const std::string &line : traced)
            if (line.rfind("Message box", 0) != 0)
                steps.push_back(line);
        EXPECT_EQ(steps, c.trace);
        // In the row where the DLL is kept the entry is gone although the call returned 0: a
        // failed unloading does not put it back.
        EXPECT_EQ(Entry(), c.entryStays ? dll : "");
        auto boxes = Boxes().Take();
        if (c.box) {
            // The limit is 100 ms under the wait because GetTickCount advances in coarse steps and
            // may show slightly less than the time waited.
            EXPECT_GE(spent, 1900u) << "the DLL is waited for 2000 ms";
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text,
                      "The Tarvik installation procedure can not close the \"Tarvik File Manager Extension\" from "
                      "your existing version of Tarvik.\n\nTo install this new version of Tarvik, please\n\n"
                      "1) Close the File Manager, or, if you are running a \"shell\" like Norton Desktop, exit and "
                      "restart Windows, then\n\n2) Run the Tarvik installation procedure again");
            EXPECT_EQ(boxes[0].caption, "Tarvik Setup");
            EXPECT_EQ(boxes[0].owner, nullptr);
            EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
            EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        if (c.fileManager == kReleases) {
            EXPECT_TRUE(CanOpenExclusive(dll.c_str()));
        }
        if (c.fileManager != kNone) {
            EXPECT_TRUE(fileManager.Close());
        }
    }
}
}  // namespace

// The five checks in their order: a refusal ends the checks before the later ones run, and the
// tray launcher is told to close before the File Manager extension is looked at.
TEST(StartupChecks, RunInOrderAndStopAtTheFirstRefusal)
{
    SavedWinfileIni saved;
    TempDir folder;
    std::string dll = folder / "tkfmx32.dll";
    ASSERT_TRUE(WriteFileBytes(dll, "MZ extension stand-in"));
    WritePrivateProfileStringA(FILE_MANAGER_SECTION, FILE_MANAGER_ENTRY, dll.c_str(), FILE_MANAGER_PROFILE);
    HelperProcess fileManager;
    ASSERT_TRUE(fileManager.Start(BesideTests("standin_winfile.exe"), "\"" + dll + "\" /keep", FILE_MANAGER_FRAME_CLASS));

    {
        SCOPED_TRACE("a running copy: Cancel ends the checks before the File Manager is touched");
        HelperProcess running;
        ASSERT_TRUE(running.Start(BesideTests("classwindow.exe"), OLD_MAIN_WINDOW_CLASS, OLD_MAIN_WINDOW_CLASS));
        Boxes().Answer(IDCANCEL);
        EXPECT_EQ(RunStartupChecks(nullptr), 0);
        auto boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
        // An unloading that fails still removes the entry, as the test above shows, so an entry
        // still in place means that check never ran.
        EXPECT_EQ(Entry(), dll) << "the File Manager extension was looked at";
        EXPECT_TRUE(running.Close());
    }
    {
        SCOPED_TRACE("the tray launcher closes before the File Manager refuses");
        // The atom must be absent at first, or the wait below would end at once on one left by
        // another launcher.
        ASSERT_EQ(GlobalFindAtomA(TRAY_LAUNCHER_ATOM), 0);
        SavedRegistryValue value(HKEY_CURRENT_USER, TRAY_LAUNCHER_KEY, TRAY_LAUNCHER_VALUE);
        HelperProcess launcher;
        ASSERT_TRUE(launcher.Start(BesideTests(TRAY_LAUNCHER_PROGRAM), "", "TarvikTrayletStandin"));
        DWORD start = GetTickCount();
        // Polls every 20 ms, for at most 10000 ms, until the atom shows that the launcher is up
        // and can be found by the checks.
        while (!GlobalFindAtomA(TRAY_LAUNCHER_ATOM) && GetTickCount() - start < 10000)
            Sleep(20);
        // One answer is enough: the running copy of the first block is closed, and the launcher is
        // expected to close without a box.
        Boxes().Answer(IDOK);
        EXPECT_EQ(RunStartupChecks(nullptr), 0);
        auto boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind("The Tarvik installation procedure can not close", 0), 0u) << boxes[0].text;
        EXPECT_TRUE(launcher.WaitExit()) << "the launcher was not told to close";
        // The counterpart of the first block: here the File Manager check was reached and took the
        // entry out before refusing.
        EXPECT_EQ(Entry(), "");
    }
    EXPECT_TRUE(fileManager.Close());
}
