// Whole runs of the real SETUP.EXE on media laid out by tkmedium, driven from outside as a user
// would: every end of a run shows what it must and leaves exit code 0. The product's main program
// is the stand-in, which records how it was started in a file outside the install folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "common/product.h"
#include "common/window_messages.h"
#include "res/dialog.h"
#include "tests/support/file_holder.h"
#include "tests/support/helper_process.h"
#include "tests/support/medium_maker.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"
#include "tests/setup/run_medium.h"

namespace {
// The drop handler's registration as an earlier installation leaves it; the keys the fixture made
// above it go at the end, whatever the run did.
struct ShellRegistration {
    static constexpr const char *key = "Tarvik\\shellex\\DropHandler";
    TestKeys keys{HKEY_CLASSES_ROOT};
    ShellRegistration() { EXPECT_TRUE(keys.Create(key)); }
};

}  // namespace

TEST(SetupRun, CancellingTheFolderDialogEndsWith1006)
{
    Medium medium("product-ok");
    // Must exist before setup.Start: a process gets its copy of the environment when it is
    // created, and later changes here do not reach it. Being declared before setup, it is also
    // destroyed after it.
    MainProgramRecord record;
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    CancelFolderDialog(setup);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_FALSE(Exists(record.path)) << "the main program was started";
}

// OK and then Cancel or the close box before the run takes either: the acceptance takes the second
// inside the help file's probe, which ends the run as a cancel: the closing 1006, the folder of an
// earlier installation as it was, no main program started.
TEST(SetupRun, ACancelDuringTheHelpFilesProbeEndsTheRunWith1006)
{
    static const struct {
        const char *name;
        bool closeBox;
    } cases[] = {
        {"the Cancel button", false},
        {"the close box", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Medium medium("product-ok");
        MainProgramRecord record;
        std::string target = medium.folder / "Tarvik";
        ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(target + "\\tarvik.hlp", "the earlier installation's help"));
        ASSERT_TRUE(WriteFileBytes(target + "\\notes.txt", "the user's own notes"));
        std::map<std::string, std::string> before = ListTree(target);
        std::string log = medium.folder / "setup.log";
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path(), "/LOG=\"" + log + "\""));
        SeenWindow dialog = setup.NextWindow();
        ASSERT_NE(dialog.window, nullptr) << "no install-folder dialog";
        SendMessageA(GetDlgItem(dialog.window, ID_DESTPATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()));
        ASSERT_TRUE(setup.HoldMainThread());
        setup.Press(dialog.window, IDOK);
        if (c.closeBox)
            PostMessageA(dialog.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            setup.Press(dialog.window, IDCANCEL);
        setup.ReleaseMainThread();
        ExpectClosing1006(setup);
        EXPECT_EQ(setup.WaitExit(), 0);
        EXPECT_EQ(ListTree(target), before);
        EXPECT_FALSE(Exists(record.path)) << "the main program was started";
        std::vector<std::string> lines = LogLines(log);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Result: 1602, an answer stopped the run: Cancel in the install-folder dialog");
    }
}

TEST(SetupRun, AFullInstallationPutsTheProductInPlaceAndStartsTheMainProgramOnce)
{
    Medium medium("product-ok");
    // The entry's name in both headers becomes a path, which the setup installs flat.
    ASSERT_EQ(ReplaceInFile(medium.Archive(), "docs_help.txt", "docs/help.txt"), 2);
    MainProgramRecord record;
    // A shell-extension registration of an earlier installation, which the hand-off removes; the
    // keys above it that the test makes are removed at the end.
    ShellRegistration registration;
    // The test makes neither level of this path, so the setup has to create both. The space in it
    // also shows that the path is handled whole.
    std::string target = medium.folder / "Program Files\\Tarvik";
    SetupProcess setup;
    // The file need not exist for the test; its path is expected again in the /f: argument of the
    // main program's command line below.
    ASSERT_TRUE(setup.Start(medium.Path(), "-argv0 D:\\kit\\setup.ins"));
    AcceptFolder(setup, target);
    // The files are read after the process has ended, so none of them can be caught half written.
    EXPECT_EQ(setup.WaitExit(), 0);

    // Every entry flat in the folder, byte for byte; the main program under its final name.
    static const struct {
        // The left name is the source in the test data, the right one the file expected in the
        // folder. The entry docs/help.txt still has docs_help.txt as its source, but keeps just
        // its last part, help.txt.
        const char *product;
        const char *installed;
    } files[] = {
        {"product-ok\\tarvik32.ex_", "TARVIK32.EXE"},
        {"product-ok\\manual.txt", "manual.txt"},
        {"product-ok\\docs_help.txt", "help.txt"},
        {"product-ok\\empty.txt", "empty.txt"},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.installed);
        std::string expected = ReadFileBytes(TestData(file.product));
        ASSERT_TRUE(Exists(target + "\\" + file.installed));
        // Compared inside EXPECT_TRUE, so that a difference prints the message and not the full
        // bytes of both files.
        EXPECT_TRUE(ReadFileBytes(target + "\\" + file.installed) == expected) << "the installed file differs";
    }
    EXPECT_FALSE(Exists(target + "\\tarvik32.ex_")) << "the extracted name stayed";
    EXPECT_FALSE(Exists(target + "\\docs")) << "no sub-folders";
    // The entry's local time 2002-06-01 12:00:00, as the prefix's time zone converts it.
    SYSTEMTIME local = {2002, 6, 6, 1, 12, 0, 0, 0};
    FILETIME localTime, expected;
    // The fields are year 2002, month 6, weekday 6, day 1; this call ignores the weekday. The
    // result is still local time, and the next call turns it into UTC, the form in which file
    // times are read back.
    SystemTimeToFileTime(&local, &localTime);
    LocalFileTimeToFileTime(&localTime, &expected);
    // One file that keeps its name and one that is renamed after extraction: the rename must not
    // change the time.
    for (const char *name : {"manual.txt", "TARVIK32.EXE"}) {
        SCOPED_TRACE(name);
        FILETIME written = WriteTime(target + "\\" + name);
        EXPECT_EQ(CompareFileTime(&written, &expected), 0);
    }
    // Started once, in the install folder, with the install file of the setup's command line; the
    // medium's volume (the build tree's drive, no label) gives the letter S.
    EXPECT_EQ(record.Wait(), "cmdline: /installS /f:\"D:\\kit\\setup.ins\"\ncwd: " + target + "\n");
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ShellRegistration::key)) << "the registration was not removed";
    EXPECT_TRUE(Exists(target + "\\TKSHLSTB.DLL")) << "the shell extension's stub";
}

TEST(SetupRun, InstallsTkmediumsMediaOfEveryLevelByteForByte)
{
    // Handed to tkmedium as its options; the empty string leaves the level to tkmedium's own
    // default.
    static const char *const levels[] = {"-0", "", "-9"};
    static const struct {
        const char *product;
        const char *installed;
    } files[] = {
        {"tarvik32.ex_", "TARVIK32.EXE"}, {"manual.txt", "manual.txt"}, {"docs_help.txt", "docs_help.txt"},
        {"empty.txt", "empty.txt"},
    };
    for (const char *level : levels) {
        SCOPED_TRACE(std::string("tkmedium ") + level);
        Medium medium("product-ok", level);
        MainProgramRecord record;
        std::string target = medium.folder / "target";
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path()));
        AcceptFolder(setup, target);
        EXPECT_EQ(setup.WaitExit(), 0);
        for (const auto &file : files) {
            SCOPED_TRACE(file.installed);
            std::string installed = target + "\\" + file.installed;
            ASSERT_TRUE(Exists(installed));
            // Exists also answers true for a folder, so this rules out a folder made under the
            // file's name.
            EXPECT_EQ(GetFileAttributesA(installed.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
            EXPECT_EQ(ReadFileBytes(installed), ReadFileBytes(TestData("product-ok\\") + file.product));
        }
        EXPECT_NE(record.Wait(), "") << "the main program was not started";
    }
}

TEST(SetupRun, ExtractsAndCopiesTheCompanionFilesWithTheMainProgramsTime)
{
    Medium medium("product-ok");
    MainProgramRecord record;
    std::string target = medium.folder / "target";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    AcceptFolder(setup, target);
    EXPECT_EQ(setup.WaitExit(), 0);
    FILETIME mainProgram = WriteTime(target + "\\TARVIK32.EXE");
    for (const char *name : COMPANION_NAMES) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFileBytes(target + "\\" + name), ReadFileBytes(TestData("companions\\") + name));
        FILETIME copied = WriteTime(target + "\\" + name);
        EXPECT_EQ(CompareFileTime(&copied, &mainProgram), 0);
    }
    EXPECT_NE(record.Wait(), "") << "the main program was not started";
}

// Media damaged where the engine meets them during the extraction: its box (captioned "Error"),
// then the closing 1006 once the progress dialog is gone; nothing of the damaged entry is written
// and no main program is put in place or started. The text begins with start, then (when
// withTarget) the install folder, and ends with end; with exact, it is all of them.
TEST(SetupRun, ADamagedMediumIsReportedThen1006)
{
    struct Case {
        const char *name;
        const char *product;
        const char *options;
        // Damages the medium; the name of a file the run must not write, or "".
        std::function<std::string(const Medium &)> damage;
        const char *start;
        bool withTarget;
        const char *end;
        bool exact;
    };
    const Case cases[] = {
        // The first data byte of the stored main program changed, its CRC left as it was.
        {"a damaged entry", "product-text", "-0",
         [](const Medium &m) {
             DamageMainProgram(m);
             return std::string();
         },
         "ZIP damaged: file ", true, "\\tarvik32.ex_: Bad CRC ada78020 (should be ab867dbb)", true},
        // A name the system takes for a device: the entry never goes to it.
        {"an entry named after a device", "product-device", "",
         [](const Medium &m) {
             EXPECT_EQ(ReplaceInFile(m.Archive(), "nux.txt", "nul.txt"), 2);  // local header and directory
             return std::string();
         },
         "Can't create output file: ", true, "\\nul.txt", true},
        // The first local header's signature damaged; the first entry's name read from that header.
        {"a damaged first header", "product-ok", "",
         [](const Medium &m) {
             std::string archive = ReadFileBytes(m.Archive());
             EXPECT_GT(archive.size(), 30u);
             size_t nameLength = static_cast<unsigned char>(archive[26]) | static_cast<unsigned char>(archive[27]) << 8;
             std::string first = archive.substr(30, nameLength);
             archive[0] = 'X';
             EXPECT_TRUE(WriteFileBytes(m.Archive(), archive));
             return first;
         },
         "ZIP damaged: ", false, "setup.tk: entries listed in its directory: 4, found in the archive: 3", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Medium medium(c.product, c.options);
        std::string unwritten = c.damage(medium);
        MainProgramRecord record;
        std::string target = medium.folder / "target";
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path()));
        AcceptFolder(setup, target);
        HWND progress = nullptr;
        SeenWindow box = NextBoxAfterProgress(setup, &progress);
        ASSERT_TRUE(box.isMessageBox) << "no message: the damage went unseen";
        std::string start = std::string(c.start) + (c.withTarget ? target : "");
        if (c.exact) {
            EXPECT_EQ(box.text, start + c.end);
        } else {
            EXPECT_EQ(box.text.rfind(start, 0), 0u) << box.text;
            ASSERT_GE(box.text.size(), strlen(c.end));
            EXPECT_EQ(box.text.substr(box.text.size() - strlen(c.end)), c.end);
        }
        EXPECT_EQ(box.caption, "Error");
        setup.Press(box.window, IDOK);
        SeenWindow closing = NextClosing1006(setup);
        ASSERT_NE(closing.window, nullptr);
        EXPECT_FALSE(IsWindow(progress)) << "the progress dialog is destroyed before the closing box";
        setup.Press(closing.window, IDOK);
        EXPECT_EQ(setup.WaitExit(), 0);
        if (!unwritten.empty()) {
            EXPECT_FALSE(Exists(target + "\\" + unwritten)) << unwritten;
        }
        EXPECT_FALSE(Exists(target + "\\TARVIK32.EXE")) << "a damaged main program was put in place";
        EXPECT_FALSE(Exists(record.path)) << "a damaged main program was started";
    }
}

TEST(SetupRun, AFailedRenameShows1018ThenA1006BesideTheFullProgressDialog)
{
    Medium medium("product-data", "-0");
    // The local header only: the directory, which the forecast reads, still lists the main program.
    ASSERT_EQ(ReplaceInFile(medium.Archive(), "tarvik32.ex_", "tarvik32.exx", 1), 1);
    MainProgramRecord record;
    std::string target = medium.folder / "target";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    AcceptFolder(setup, target);
    HWND progress = nullptr;
    SeenWindow box = NextBoxAfterProgress(setup, &progress);
    ASSERT_TRUE(box.isMessageBox);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(box.text, "Cannot open " + target + "\\TARVIK32.EXE for writing");
    EXPECT_EQ(box.caption, "Tarvik Setup");
    EXPECT_EQ(box.owner, progress);
    setup.Press(box.window, IDOK);
    SeenWindow closing = NextClosing1006(setup);
    ASSERT_NE(closing.window, nullptr);
    EXPECT_TRUE(IsWindow(progress) && IsWindowVisible(progress)) << "the progress dialog stays on screen";
    EXPECT_TRUE(IsWindowEnabled(progress)) << "a task-modal box would have disabled the progress dialog";
    LRESULT range = SendDlgItemMessageA(progress, ID_METER, MM_GETRANGE, 0, 0);
    EXPECT_EQ(SendDlgItemMessageA(progress, ID_METER, MM_GETPOS, 0, 0), range) << "the meter is full";
    setup.Press(closing.window, IDOK);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_FALSE(Exists(record.path));
}

TEST(SetupRun, CancelInTheProgressDialogStopsTheRunWith1006)
{
    Medium medium("product-big", "-0");
    MainProgramRecord record;
    std::string target = medium.folder / "target";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    AcceptFolder(setup, target);
    SeenWindow progress = setup.NextWindow();
    ASSERT_NE(progress.window, nullptr);
    ASSERT_NE(GetDlgItem(progress.window, ID_METER), nullptr) << "expected the progress dialog";
    setup.Press(progress.window, IDCANCEL);
    SeenWindow question = setup.NextWindow();
    ASSERT_TRUE(question.isMessageBox);
    EXPECT_EQ(question.text, "Setup has not completed installing the software.\nAre you sure you want to cancel?");
    EXPECT_EQ(question.owner, progress.window);
    // While the question is open the extraction waits; the meter counts the companion files and the
    // archive, summed in bytes and then taken in KiB, in 10 KiB units.
    DWORD bytes = 0;
    std::vector<std::string> files(std::begin(COMPANION_NAMES), std::end(COMPANION_NAMES));
    files.push_back(ARCHIVE_FILE_NAME);
    for (const std::string &name : files) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        ASSERT_TRUE(GetFileAttributesExA((medium.Path() + name).c_str(), GetFileExInfoStandard, &data)) << name;
        bytes += data.nFileSizeLow;
    }
    EXPECT_EQ(SendDlgItemMessageA(progress.window, ID_METER, MM_GETRANGE, 0, 0), static_cast<LRESULT>((bytes >> 10) / 10));
    setup.Press(question.window, IDYES);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_FALSE(IsWindow(progress.window));
    EXPECT_FALSE(Exists(target + "\\part300.bin"))
        << "the run stopped before the last entry";
    // The entry being written when the cancel took effect is gone: every file left is whole.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((target + "\\part*.bin").c_str(), &found);
    int left = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            ++left;
            EXPECT_EQ(found.nFileSizeLow, 65536u) << found.cFileName << " is cut";
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    EXPECT_LT(left, 300);
    EXPECT_FALSE(Exists(record.path));
}

TEST(SetupRun, ARunningMainProgramHoldsTheRunUntilItIsClosedOrTheUserCancels)
{
    for (bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "Retry after closing it" : "Cancel");
        Medium medium("product-ok");
        MainProgramRecord record;
        RunningMainProgram running;
        ASSERT_TRUE(running.started);
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path()));
        SeenWindow box = setup.NextWindow();
        ASSERT_TRUE(box.isMessageBox);
        EXPECT_EQ(box.text.rfind("Setup cannot install Tarvik now because another version of Tarvik is running.", 0),
                  0u)
            << box.text;
        EXPECT_EQ(box.buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
        if (retry) {
            setup.Press(box.window, IDRETRY);
            SeenWindow again = setup.NextWindow();
            ASSERT_TRUE(again.isMessageBox) << "Retry with the window open asks again";
            EXPECT_EQ(again.text, box.text);
            EXPECT_TRUE(running.process.Close());
            setup.Press(again.window, IDRETRY);
            CancelFolderDialog(setup);
            ExpectClosing1006(setup);
        } else {
            setup.Press(box.window, IDCANCEL);
            SeenWindow next = setup.NextWindow(2000);
            EXPECT_EQ(next.window, nullptr) << "Cancel ends the run without a further window: " << next.text;
            EXPECT_TRUE(running.process.Close());
        }
        EXPECT_EQ(setup.WaitExit(), 0);
        // Only the copy the test started has run: the setup never started its own.
        std::string started = ReadFileBytes(record.path);
        EXPECT_EQ(started.rfind("cmdline: \ncwd: ", 0), 0u) << started;
        EXPECT_EQ(started.find("cmdline:", 1), std::string::npos) << started;
    }
}

TEST(SetupRun, TheReportedWindowsVersionDecidesWhetherTheRunGoesOn)
{
    // The cases lie on both sides of version 4.0: Windows 3.1 and NT 3.51 are refused, NT 4.0,
    // Windows 95 and later are accepted.
    static const struct {
        const char *version;
        bool accepted;
    } cases[] = {
        {"win31", false}, {"nt351", false}, {"nt40", true}, {"win95", true}, {"win10", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        // Wine reads the Windows version to report from this key by the program's file name, so
        // the setting applies to SETUP.EXE and not to the test itself. It has to be in place
        // before the process starts.
        SavedRegistryValue setting(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\SETUP.EXE", "Version");
        ASSERT_TRUE(setting.Set(c.version));
        Medium medium("product-ok");
        MainProgramRecord record;
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path()));
        if (c.accepted) {
            // Reaching the folder dialog proves that the version was accepted, so the run is
            // cancelled there and nothing is installed.
            CancelFolderDialog(setup);
            ExpectClosing1006(setup);
        } else {
            SeenWindow box = setup.NextWindow();
            ASSERT_TRUE(box.isMessageBox);
            EXPECT_EQ(box.text, "Tarvik cannot be installed under this version of Windows");
            EXPECT_EQ(box.caption, "Tarvik Setup");
            EXPECT_EQ(box.owner, nullptr);
            EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
            // A refused version ends the run with this box alone; no 1006 box is expected after
            // it.
            setup.Press(box.window, IDOK);
        }
        EXPECT_EQ(setup.WaitExit(), 0);
    }
}

// The medium is checked before anything is made: a companion file missing or carrying a time one
// 100-ns unit off SETUP.EXE's is named in a box owned by the dialog, a missing archive in a plain box
// (no owner, the system's caption); the dialog stays open and the folder is not made.
TEST(SetupRun, AnIncompleteMediumKeepsTheFolderDialogOpen)
{
    enum Damage { RemoveFile, MoveTimeByOneUnit };
    static const struct {
        const char *name;
        Damage damage;
        const char *text;
        const char *caption;
        bool ownedByDialog;
    } cases[] = {
        {"VENDOR.TXT", RemoveFile,
         "Cannot find required file VENDOR.TXT.  Please verify that the file exists on the installation disk.",
         "Tarvik Setup", true},
        {"ORDER.TXT", MoveTimeByOneUnit,
         "Date/time stamp on the file ORDER.TXT does not match the date/time stamp on SETUP.EXE.", "Tarvik Setup",
         true},
        {"setup.tk", RemoveFile, "setup.tk is missing", "Error", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Medium medium("product-ok");
        std::string file = medium.Path() + c.name;
        if (c.damage == RemoveFile) {
            ASSERT_TRUE(DeleteFileA(file.c_str()));
        } else {
            FILETIME time = WriteTime(file);
            ULARGE_INTEGER value = {{time.dwLowDateTime, time.dwHighDateTime}};
            value.QuadPart += 1;
            time.dwLowDateTime = value.LowPart;
            time.dwHighDateTime = value.HighPart;
            ASSERT_TRUE(SetWriteTime(file, time));
        }
        MainProgramRecord record;
        std::string target = medium.folder / "target";
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path()));
        SeenWindow dialog = AcceptFolder(setup, target);
        ASSERT_NE(dialog.window, nullptr);
        SeenWindow box = NextOkBox(setup, c.text, c.caption, c.ownedByDialog ? dialog.window : nullptr);
        ASSERT_NE(box.window, nullptr);
        setup.Press(box.window, IDOK);
        EXPECT_FALSE(Exists(target)) << "the folder is made only for a complete medium";
        ASSERT_TRUE(IsWindow(dialog.window)) << "the dialog stays open";
        setup.Press(dialog.window, IDCANCEL);
        ExpectClosing1006(setup);
        EXPECT_EQ(setup.WaitExit(), 0);
        EXPECT_FALSE(Exists(record.path));
    }
}

namespace {
void Put16At(std::string &bytes, size_t at, unsigned value)
{
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// A medium's archive with its end record (the last 22 bytes: tkmedium writes no comment) changed.
void ChangeEndRecord(const Medium &medium, const std::function<void(std::string &, size_t)> &change)
{
    std::string archive = ReadFileBytes(medium.Archive());
    ASSERT_GT(archive.size(), 22u);
    size_t end = archive.size() - 22;
    ASSERT_EQ(archive.compare(end, 4, "PK\5\6"), 0);
    change(archive, end);
    ASSERT_TRUE(WriteFileBytes(medium.Archive(), archive));
}

// Replaces the archive by a file of 5 GiB of zeros, made sparse by setting its end (nothing is
// written, so it takes no space).
void MakeHugeArchiveOfZeros(const Medium &medium)
{
    HANDLE file = CreateFileA(medium.Archive().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LONG high = 1;
    EXPECT_NE(SetFilePointer(file, 0x40000000, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
}
}  // namespace

// Archives the engine would refuse at their end, one without the main program, one with an entry
// named like the run's hidden folder, and a folder too long for the names the run writes: each is
// refused at OK with one box owned by the dialog, which stays open, and nothing is created. Today
// the first would write every entry before its refusal.
TEST(SetupRun, TheForecastRefusesBeforeAnythingIsCreated)
{
    const std::string hiddenFolderText =
        "\\~TKSETUP.TMP\nThe stored name leads outside the destination folder (a drive, a stream, a network path or \"..\").";
    struct Case {
        const char *name;
        std::function<void(const Medium &, std::string &target)> prepare;
        const char *textStart;
        std::string textEnd;  // after the target folder when textStart is null
        const char *caption;
    };
    const Case cases[] = {
        {"an end record claiming 70,000 entries",
         [](const Medium &m, std::string &) {
             ChangeEndRecord(m, [](std::string &a, size_t end) {
                 Put16At(a, end + 8, 70000 & 0xFFFF);
                 Put16At(a, end + 10, 70000 & 0xFFFF);
             });
         },
         "ZIP damaged: ", "setup.tk: entries listed in its directory: 4464, found in the archive: 4", "Error"},
        {"ZIP64 markers in the end record",
         [](const Medium &m, std::string &) {
             ChangeEndRecord(m, [](std::string &a, size_t end) {
                 Put16At(a, end + 8, 0xFFFF);
                 Put16At(a, end + 10, 0xFFFF);
                 a.replace(end + 12, 8, std::string(8, '\xFF'));
             });
         },
         "Can't read ", "setup.tk: ZIP64 archives are not supported", "Error"},
        {"the last part of a split archive",
         [](const Medium &m, std::string &) {
             ChangeEndRecord(m, [](std::string &a, size_t end) {
                 Put16At(a, end + 4, 1);
                 Put16At(a, end + 6, 1);
             });
         },
         "Can't read ", "setup.tk: split (multi-disk) archives are not supported", "Error"},
        {"5 GiB of zeros", [](const Medium &m, std::string &) { MakeHugeArchiveOfZeros(m); }, "Invalid Zipfile Header",
         "", "Error"},
        {"no tarvik32.ex_",
         [](const Medium &m, std::string &) { ASSERT_EQ(ReplaceInFile(m.Archive(), "tarvik32.ex_", "tarvik32.exe"), 2); },
         "The archive ", "setup.tk holds no TARVIK32.EX_, the Tarvik program.  The installation medium is incomplete or damaged.",
         "Tarvik Setup"},
        {"an entry named like the hidden folder",
         [](const Medium &m, std::string &) { ASSERT_EQ(ReplaceInFile(m.Archive(), "tarvik32.ex_", "~TKSETUP.TMP"), 2); },
         nullptr, hiddenFolderText, "Error"},
        {"a folder of 250 characters",
         [](const Medium &m, std::string &target) {
             target = m.folder / "";
             target += std::string(250 - target.size(), 'f');
         },
         "Invalid destination folder", "", "Tarvik Setup"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Medium medium("product-ok");
        MainProgramRecord record;
        std::string target = medium.folder / "target";
        c.prepare(medium, target);
        ASSERT_LT(target.size(), 256u);
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path()));
        SeenWindow dialog = AcceptFolder(setup, target);
        ASSERT_NE(dialog.window, nullptr);
        SeenWindow box = setup.NextMessageBox();
        ASSERT_TRUE(box.isMessageBox);
        if (c.textStart) {
            EXPECT_EQ(box.text.rfind(c.textStart, 0), 0u) << box.text;
            ASSERT_GE(box.text.size(), c.textEnd.size());
            EXPECT_EQ(box.text.substr(box.text.size() - c.textEnd.size()), c.textEnd);
        } else {
            EXPECT_EQ(box.text, "Can't create output file: " + target + c.textEnd);
        }
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.owner, dialog.window);
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
        setup.Press(box.window, IDOK);
        EXPECT_FALSE(Exists(target)) << "nothing is created before the forecast";
        ASSERT_TRUE(IsWindow(dialog.window)) << "the dialog stays open";
        setup.Press(dialog.window, IDCANCEL);
        ExpectClosing1006(setup);
        EXPECT_EQ(setup.WaitExit(), 0);
        EXPECT_FALSE(Exists(record.path));
    }
}

// The shell extension's worker DLL of an installed copy held open by another program for the whole
// wait: the turn-off question comes, and No ends the run with 1006 before anything is extracted.
TEST(SetupRun, ABusyShellExtensionDllEndsWithTheTurnOffQuestion)
{
    Medium medium("product-ok");
    MainProgramRecord record;
    std::string target = medium.folder / "target";
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(target + "\\tkshlex1.dll", "the shell extension of an installed copy"));
    // Declared after medium and before setup, so the file stays held until the setup's object is
    // gone and is released before the temporary folder is.
    FileHolder holder(target + "\\tkshlex1.dll");
    ASSERT_TRUE(holder.Holding());
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    AcceptFolder(setup, target);
    // The worker DLL stays busy for the whole wait; the turn-off question comes after about 16.5 s.
    SeenWindow box = setup.NextMessageBox(30000);
    ASSERT_TRUE(box.isMessageBox);
    EXPECT_EQ(box.text.rfind("Setup can not close the \"Tarvik Shell Extension\"", 0), 0u) << box.text;
    setup.Press(box.window, IDNO);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    // Both names are checked, the extracted and the final one, so neither an extraction nor a
    // finished rename can go unnoticed.
    EXPECT_FALSE(Exists(target + "\\tarvik32.ex_")) << "nothing was extracted";
    EXPECT_FALSE(Exists(target + "\\TARVIK32.EXE"));
    EXPECT_FALSE(Exists(record.path));
}
