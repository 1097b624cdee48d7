// Unattended runs of the real SETUP.EXE in processes of their own: /S shows no window, takes /D's
// folder through every check, writes each box with its answer to the log, and ends with the exit
// code of what ended it; a wrong command line changes nothing; /? shows the switches.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/product.h"
#include "installdir/forecast.h"
#include "res/dialog.h"
#include "tests/setup/run_medium.h"
#include "tests/support/file_holder.h"
#include "tests/support/helper_process.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

namespace {
struct VisibleSearch {
    DWORD processId;
    std::vector<std::string> *shown;
};

BOOL CALLBACK NoteVisibleWindow(HWND window, LPARAM data)
{
    auto *search = reinterpret_cast<VisibleSearch *>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        char className[64] = "", title[128] = "";
        GetClassNameA(window, className, sizeof className);
        GetWindowTextA(window, title, sizeof title);
        std::string seen = std::string(className) + " \"" + title + "\"";
        if (std::find(search->shown->begin(), search->shown->end(), seen) == search->shown->end())
            search->shown->push_back(seen);
    }
    return TRUE;
}

// Waits for the run to end, looking every few milliseconds for a visible top-level window of the
// process; the exit code, or -1 when it did not end in time (it is then ended).
long WaitExitSeeingNoWindow(SetupProcess &setup, std::vector<std::string> &shown, DWORD timeoutMs = 30000)
{
    VisibleSearch search = {setup.ProcessId(), &shown};
    DWORD start = GetTickCount();
    while (setup.Running() && GetTickCount() - start < timeoutMs) {
        EnumWindows(NoteVisibleWindow, reinterpret_cast<LPARAM>(&search));
        Sleep(5);
    }
    return setup.WaitExit(1000);
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string all;
    for (const std::string &line : lines)
        all += line + "\n";
    return all;
}

// Runs SETUP.EXE from the medium with the line, expecting no visible window of it at any time and
// the exit code; the log's lines when a log is named. The built program is copied onto the medium
// first, unless the medium's own is to run as it is.
std::vector<std::string> RunWithoutWindows(const Medium &medium, const std::string &line, long exitCode,
                                           const std::string &log, bool programAsItIs = false)
{
    SetupProcess setup;
    EXPECT_TRUE(programAsItIs ? setup.StartAsItIs(medium.Path(), line) : setup.Start(medium.Path(), line));
    std::vector<std::string> shown;
    EXPECT_EQ(WaitExitSeeingNoWindow(setup, shown), exitCode) << line;
    EXPECT_TRUE(shown.empty()) << "visible windows: " << Joined(shown);
    return log.empty() ? std::vector<std::string>() : LogLines(log);
}

// Writes a setup program's resources anew without the stub DLL's, keeping the program's time stamp
// (the system's deletion of a single resource leaves it in place under Wine).
struct ResourceCopy {
    HMODULE from;
    HANDLE update;
    bool ok;
};

BOOL CALLBACK CopyResourceLanguage(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR data)
{
    auto *copy = reinterpret_cast<ResourceCopy *>(data);
    if (!IS_INTRESOURCE(type) && lstrcmpiA(type, "TKSHLEXT") == 0)
        return TRUE;
    HRSRC resource = FindResourceExA(module, type, name, language);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    if (!loaded || !UpdateResourceA(copy->update, type, name, language, LockResource(loaded),
                                    SizeofResource(module, resource)))
        copy->ok = false;
    return TRUE;
}

BOOL CALLBACK CopyResourceName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR data)
{
    EnumResourceLanguagesA(module, type, name, CopyResourceLanguage, data);
    return TRUE;
}

BOOL CALLBACK CopyResourceType(HMODULE module, LPSTR type, LONG_PTR data)
{
    EnumResourceNamesA(module, type, CopyResourceName, data);
    return TRUE;
}

bool RemoveStubResource(const std::string &program)
{
    WIN32_FILE_ATTRIBUTE_DATA before;
    if (!GetFileAttributesExA(program.c_str(), GetFileExInfoStandard, &before))
        return false;
    std::string original = program + ".orig";
    if (!CopyFileA(program.c_str(), original.c_str(), FALSE))
        return false;
    ResourceCopy copy = {LoadLibraryExA(original.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr, true};
    if (!copy.from)
        return false;
    copy.update = BeginUpdateResourceA(program.c_str(), TRUE);
    if (copy.update)
        EnumResourceTypesA(copy.from, CopyResourceType, reinterpret_cast<LONG_PTR>(&copy));
    bool written = copy.update && EndUpdateResourceA(copy.update, !copy.ok) && copy.ok;
    FreeLibrary(copy.from);
    DeleteFileA(original.c_str());
    if (!written)
        return false;
    HANDLE file = CreateFileA(program.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BOOL stamped = SetFileTime(file, nullptr, nullptr, &before.ftLastWriteTime);
    CloseHandle(file);
    return stamped != FALSE;
}

}  // namespace

// The same files as an interactive run, into a folder with spaces given quoted; no window of the
// setup ever visible; the main program started; exit code 0; the log names each stage.
TEST(SilentRun, InstallsIntoTheFolderOfD_WithoutAWindowAndExitsWith0)
{
    Medium medium("product-ok");
    MainProgramRecord record;
    std::string target = medium.folder / "Program Files\\Tarvik Apps";
    std::string log = medium.folder / "setup.log";
    std::string line = "/S /D=\"" + target + "\" /LOG=..\\setup.log -argv0 D:\\kit\\setup.ins";
    std::vector<std::string> lines = RunWithoutWindows(medium, line, 0, log);

    for (const char *name : {"TARVIK32.EXE", "manual.txt", "docs_help.txt", "empty.txt", "README.TXT",
                             "ORDER.TXT", "TKSHLSTB.DLL"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Exists(target + "\\" + name));
    }
    EXPECT_EQ(ReadFileBytes(target + "\\TARVIK32.EXE"), ReadFileBytes(TestData("product-ok\\tarvik32.ex_")));
    EXPECT_EQ(ReadFileBytes(target + "\\manual.txt"), ReadFileBytes(TestData("product-ok\\manual.txt")));
    EXPECT_EQ(ReadFileBytes(target + "\\ORDER.TXT"), ReadFileBytes(TestData("companions\\ORDER.TXT")));
    EXPECT_FALSE(Exists(target + "\\tarvik32.ex_"));
    EXPECT_EQ(record.Wait(), "cmdline: /installS /f:\"D:\\kit\\setup.ins\"\ncwd: " + target + "\n");

    SCOPED_TRACE(Joined(lines));
    EXPECT_TRUE(HasLine(lines, "Setup started at 2"));
    ExpectInOrder(lines, {
        // The head: which setup, on which system, by whom, from where, with which line.
        "Setup version: " TK_PRODUCT_VERSION,
        "Command line: " + line,
        "Silent run",
        "Setup has been started",
        // The start-up checks, the administrator's record of what was looked at.
        "Calling unload fmx",
        "Inside unload FMX",
        "FMX not being used",
        "Setup install file is D:\\kit\\setup.ins",
        "Install folder from the command line: " + target,
        "Silent run: the install-folder dialog is not shown; accepting " + target,
        "Install folder: " + target,
        "Extracting setup.tk",
        "Copying the companion files",
        "Starting \"" + target + "\\TARVIK32.EXE\" /installS /f:\"D:\\kit\\setup.ins\"",
        "Exit code: 0",
    });
    EXPECT_TRUE(HasLine(lines, "Setup ended at 2"));
    EXPECT_FALSE(HasLine(lines, "Message box")) << "a run that succeeds meets no box";
    // A line per file written, with its size.
    for (const char *name : {"tarvik32.ex_", "manual.txt", "README.TXT", "ORDER.TXT", "TKSHLSTB.DLL"}) {
        std::string path = target + "\\" + name;
        std::string final = std::string(name) == "tarvik32.ex_" ? target + "\\TARVIK32.EXE" : path;
        EXPECT_TRUE(HasLine(lines, "File written: " + path + " (" + std::to_string(ReadFileBytes(final).size()) + " bytes)"))
            << name;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Result: 0, installed and the main program started");
}

// Each refusal ends the run with its code, its message and the answer taken in the log, the
// closing message after it, and nothing else changed: no product file written, what was in the
// folder left as it was.
TEST(SilentRun, EachRefusalEndsWithItsCodeAndChangesNothingElse)
{
    enum Condition { MainProgramRuns, ProductFileInUse, OldCopyInFolder, MissingCompanion, DamagedArchive,
                     InvalidFolder, Zip64Archive, NoMainProgram, LongFolder };
    // answer: the answer taken to the refusal's box; closing: the closing 1006 follows it; after:
    // a line the box comes after; stub: the shell extension's stub may be in the folder (written
    // before the extraction); folder: the install folder may exist after the run (the test made
    // it, or the run did before the refusal).
    static const struct {
        const char *name;
        Condition condition;
        long exitCode;
        const char *box;  // the start of the refusal's log line
        const char *boxId;
        const char *folder;  // InvalidFolder: the folder of /D
        const char *answer;
        bool closing;
        const char *after;
        bool stub;
        bool folderMayExist;
    } cases[] = {
        {"a running main program", MainProgramRuns, 1618,
         "Message box: Setup cannot install Tarvik now because another version of Tarvik is running.",
         "Message box id: 1025, buttons: Retry Cancel", nullptr, "Cancel", false, "Setup detected that Tarvik is runnning",
         false, false},
        {"a product file in use", ProductFileInUse, 1618, "Message box: The file tkcab3.dll is in use",
         "Message box id: 1055, buttons: OK", nullptr, "OK", true, nullptr, false, true},
        {"a 16-bit copy in the folder", OldCopyInFolder, 1602,
         "Message box: The selected \"Install To\" folder contains the 16-bit", "Message box id: 1049, buttons: Yes No",
         nullptr, "No", true, nullptr, false, true},
        {"a missing companion file", MissingCompanion, 1620, "Message box: Cannot find required file ORDER.TXT.",
         "Message box id: 1013, buttons: OK", nullptr, "OK", true, nullptr, false, false},
        {"a damaged archive", DamagedArchive, 1620, "Message box: ZIP damaged: file ",
         "Message box id: 1033, buttons: OK", nullptr, "OK", true, nullptr, true, true},
        {"a relative folder", InvalidFolder, 267, "Message box: Invalid destination folder",
         "Message box id: 1024, buttons: OK", "Apps\\Tarvik", "OK", true, nullptr, false, false},
        {"a ZIP64 end record", Zip64Archive, 1620, "Message box: Can't read ", "Message box id: 1058, buttons: OK",
         nullptr, "OK", true, nullptr, false, false},
        {"no tarvik32.ex_", NoMainProgram, 1620, "Message box: The archive ", "Message box id: 1098, buttons: OK",
         nullptr, "OK", true, nullptr, false, false},
        {"a folder of 250 characters", LongFolder, 267, "Message box: Invalid destination folder",
         "Message box id: 1024, buttons: OK", nullptr, "OK", true, nullptr, false, false},
        // Two separators without a server and a share, which a normalisation would cut to the root
        // of the current drive.
        {"two backslashes", InvalidFolder, 267, "Message box: Invalid destination folder",
         "Message box id: 1024, buttons: OK", "\\\\", "OK", true, nullptr, false, false},
        {"two slashes", InvalidFolder, 267, "Message box: Invalid destination folder",
         "Message box id: 1024, buttons: OK", "//", "OK", true, nullptr, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Medium medium("product-text", "-0");
        MainProgramRecord record;
        std::string target = medium.folder / "target";
        std::string log = medium.folder / "setup.log";
        std::unique_ptr<RunningMainProgram> running;
        std::unique_ptr<FileHolder> held;
        std::vector<std::pair<std::string, std::string>> placed;  // what the test put into the install folder
        switch (c.condition) {
        case MainProgramRuns:
            running.reset(new RunningMainProgram);
            ASSERT_TRUE(running->started);
            break;
        case ProductFileInUse:
            ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
            ASSERT_TRUE(WriteFileBytes(target + "\\tkcab3.dll", "held"));
            placed.push_back({target + "\\tkcab3.dll", "held"});
            held.reset(new FileHolder(target + "\\tkcab3.dll"));
            ASSERT_TRUE(held->Holding());
            break;
        case OldCopyInFolder:
            ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
            ASSERT_TRUE(WriteFileBytes(target + "\\tarvik.exe", "16-bit"));
            placed.push_back({target + "\\tarvik.exe", "16-bit"});
            break;
        case MissingCompanion:
            ASSERT_TRUE(DeleteFileA((medium.Path() + "ORDER.TXT").c_str()));
            break;
        case DamagedArchive:
            DamageMainProgram(medium);
            break;
        case InvalidFolder:
            target = c.folder;
            break;
        case Zip64Archive: {
            std::string archive = ReadFileBytes(medium.Archive());
            ASSERT_GT(archive.size(), 22u);
            archive.replace(archive.size() - 14, 4, "\xFF\xFF\xFF\xFF");  // both entry counts
            ASSERT_TRUE(WriteFileBytes(medium.Archive(), archive));
            break;
        }
        case NoMainProgram:
            ASSERT_EQ(ReplaceInFile(medium.Archive(), "tarvik32.ex_", "tarvik32.exe"), 2);
            break;
        case LongFolder:
            target += std::string(250 - target.size(), 'f');
            break;
        }
        std::vector<std::string> lines =
            RunWithoutWindows(medium, "/S /LOG=\"" + log + "\" /D=\"" + target + "\"", c.exitCode, log);
        if (held) {
            held->Release();
        }
        if (running) {
            EXPECT_TRUE(running->process.Close());
        }
        SCOPED_TRACE(Joined(lines));
        EXPECT_TRUE(HasLine(lines, c.box));
        EXPECT_TRUE(HasLine(lines, c.boxId));
        EXPECT_TRUE(HasLine(lines, std::string("Message box not shown (silent), answer taken: ") + c.answer));
        EXPECT_TRUE(HasLine(lines, "Exit code: " + std::to_string(c.exitCode)));
        EXPECT_EQ(HasLine(lines, "Message box: The software has not been successfully installed."), c.closing)
            << "the closing message follows the refusal";
        if (c.after) {
            ExpectInOrder(lines, {c.after, c.boxId});
        }

        // No main program in place and no companion file copied; before the extraction not even
        // the stub written; what the folder held is still there.
        EXPECT_FALSE(Exists(target + "\\TARVIK32.EXE"));
        EXPECT_FALSE(Exists(target + "\\README.TXT"));
        if (!c.stub) {
            EXPECT_FALSE(Exists(target + "\\TKSHLSTB.DLL"));
        }
        for (const auto &file : placed) {
            EXPECT_EQ(ReadFileBytes(file.first), file.second) << file.first << " changed (No keeps the 16-bit copy)";
        }
        if (!c.folderMayExist) {
            EXPECT_FALSE(Exists(c.folder ? medium.folder / "target" : target)) << "the folder was created";
        }
        EXPECT_FALSE(Exists(medium.Path() + "Apps")) << "a relative folder was created";
        for (const char *name : {"C:\\TARVIK32.EXE", "C:\\README.TXT", "C:\\TKSHLSTB.DLL"}) {
            EXPECT_FALSE(Exists(name)) << "written into the root of the current drive";
        }
        // Only the copy the test started has run.
        std::string started = ReadFileBytes(record.path);
        EXPECT_EQ(started.find("/install"), std::string::npos) << started;
    }
}

// The medium's own folder spelt as a user may type it is the medium's folder: refused with 1016 before
// the acceptance changes anything, and every file of the medium keeps its names, bytes and times
// (copied onto itself, each companion file would be cut to nothing). The medium lies on M:, which
// the test prefix also maps as W:.
TEST(SilentRun, TheMediumsOwnFolderInAnySpellingIsRefusedAndTheMediumUnchanged)
{
    Medium medium("product-text", "-0", "M:\\");
    std::string own = medium.Path().substr(0, medium.Path().size() - 1);
    ASSERT_EQ(own.compare(0, 3, "M:\\"), 0) << own;
    ASSERT_TRUE(CreateDirectoryA((own + "\\sub").c_str(), nullptr));
    const struct {
        const char *name;
        std::string folder;
    } cases[] = {
        {"forward slashes", Slashed(own)},
        {"a trailing dot", own + "."},
        {"a trailing backslash and dot", own + "\\."},
        {"into a sub-folder and back", own + "\\sub\\.."},
        {"a second drive letter", "W:" + own.substr(2)},
    };
    std::string log = medium.folder / "setup.log";
    std::map<std::string, std::string> before = ListTree(medium.Path());
    ASSERT_TRUE(before.count("README.TXT")) << "the listing holds the companion files";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + std::string(": ") + c.folder);
        MainProgramRecord record;
        std::vector<std::string> lines =
            RunWithoutWindows(medium, "/S /LOG=\"" + log + "\" /D=\"" + c.folder + "\"", 267, log);
        SCOPED_TRACE(Joined(lines));
        EXPECT_TRUE(HasLine(lines, "Message box id: 1016, buttons: OK"));
        EXPECT_EQ(ListTree(medium.Path()), before);
        EXPECT_FALSE(Exists(record.path)) << "the main program was started";
    }
}

// Past the folder check the install folder may still hold the medium's own file: a hard link to a
// companion file under its name. The copy refuses it with 1018 naming it instead of cutting the
// medium's file to nothing, and the run ends as failed.
TEST(SilentRun, ACompanionFileLinkedToTheMediumIsNotCopiedOntoItself)
{
    Medium medium("product-text", "-0");
    std::string target = medium.folder / "target";
    std::string log = medium.folder / "setup.log";
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    ASSERT_TRUE(CreateHardLinkA((target + "\\ORDER.TXT").c_str(), (medium.Path() + "ORDER.TXT").c_str(), nullptr));
    std::map<std::string, std::string> before = ListTree(medium.Path());
    MainProgramRecord record;
    std::vector<std::string> lines =
        RunWithoutWindows(medium, "/S /LOG=\"" + log + "\" /D=\"" + target + "\"", 1603, log);
    SCOPED_TRACE(Joined(lines));
    EXPECT_TRUE(HasLine(lines, "Message box: Cannot open " + target + "\\ORDER.TXT for writing"));
    EXPECT_TRUE(HasLine(lines, "Message box id: 1018, buttons: OK"));
    EXPECT_EQ(ListTree(medium.Path()), before);
    EXPECT_FALSE(Exists(record.path)) << "the main program was started";
}

// The ends that the refusals above do not meet, each with its row of the exit-code table: a main
// program that does not start (the product's is a line of text), a folder that cannot be created
// (below a file), a refused Windows (Wine reporting NT 3.51 to SETUP.EXE), a user without write
// rights under the class registry (its CLSID key read-only), and an entry that cannot be created,
// classed by its system error: a folder of the entry's name refuses the create with access denied,
// the folder's fault; and a failure of no other kind: a setup program without the stub it carries
// (its resource taken out of the medium's copy, whose time stamp is kept for the companion files).
// The old main program in use at its rename cannot be met from outside: the shell-extension step
// refuses a held TARVIK32.EXE before the extraction.
TEST(SilentRun, EachKindOfEndHasItsCode)
{
    enum Condition { Installed, FolderBelowAFile, OldWindows, LimitedRights, EntryNameIsAFolder, NoStub };
    static const struct {
        const char *name;
        Condition condition;
        long exitCode;
        const char *boxId;
    } cases[] = {
        {"a main program that does not start", Installed, 1627, "Message box id: 1094, buttons: OK"},
        {"a folder that cannot be created", FolderBelowAFile, 267, "Message box id: 1004, buttons: OK"},
        {"a refused Windows", OldWindows, 1625, "Message box id: 1052, buttons: OK"},
        {"limited rights", LimitedRights, 1625, "Message box id: 1057, buttons: OK"},
        {"a folder where an entry goes", EntryNameIsAFolder, 267, "Message box id: 1030, buttons: OK"},
        {"a setup program without its stub", NoStub, 1603, "Message box id: 1053, buttons: OK"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Medium medium("product-text", "-0");
        std::string target = c.condition == FolderBelowAFile ? medium.Archive() + "\\Tarvik" : medium.folder / "target";
        std::string log = medium.folder / "setup.log";
        SavedRegistryValue version(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\SETUP.EXE", "Version");
        if (c.condition == OldWindows) {
            ASSERT_TRUE(version.Set("nt351"));
        }
        if (c.condition == EntryNameIsAFolder) {
            ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
            ASSERT_TRUE(CreateDirectoryA((target + "\\manual.txt").c_str(), nullptr));
        }
        if (c.condition == NoStub) {
            ASSERT_TRUE(RemoveStubResource(medium.Path() + SETUP_PROGRAM_NAME));
        }
        std::unique_ptr<NarrowedKeyDacl> readOnly;
        if (c.condition == LimitedRights) {
            readOnly.reset(new NarrowedKeyDacl(HKEY_CLASSES_ROOT, "CLSID", KEY_READ));
            ASSERT_TRUE(readOnly->Applied());
        }
        std::vector<std::string> lines = RunWithoutWindows(medium, "/S /LOG=\"" + log + "\" /D=\"" + target + "\"",
                                                           c.exitCode, log, c.condition == NoStub);
        readOnly.reset();
        SCOPED_TRACE(Joined(lines));
        EXPECT_TRUE(HasLine(lines, c.boxId));
        EXPECT_TRUE(HasLine(lines, "Exit code: " + std::to_string(c.exitCode)));
        EXPECT_EQ(Exists(target + "\\TARVIK32.EXE"), c.condition == Installed);
        if (c.condition == LimitedRights) {
            ExpectInOrder(lines, {"Setup detected user has limited access", c.boxId});
        }
        if (c.condition == NoStub) {
            ExpectInOrder(lines, {"Failed to find resource for stub DLL.", c.boxId});
            EXPECT_FALSE(Exists(target + "\\TKSHLSTB.DLL"));
        }
    }
}

// With /S, a wrong line ends the run at once with 1639 and the reason in the log, in words that say
// what to do; the log is found wherever /LOG= stands, so a line that goes wrong before it still
// leaves one; nothing is made, not even the log when it cannot be (1622).
TEST(SilentRun, AWrongCommandLineEndsWith1639AndChangesNothing)
{
    static const struct {
        const char *name;
        const char *switches;  // LOG stands for /LOG= (put first without it); "NOLOG" for a log that cannot be made
        const char *reason;
    } cases[] = {
        {"an unknown switch", "/S /Quiet", "Command line error: unknown switch: /Quiet (SETUP.EXE /? lists the switches)"},
        {"an unquoted folder with a space before /LOG=", "/S /D=FOLDER\\My Apps LOG",
         "Command line error: the folder after /D= holds a space before: Apps: put it in double quotes, or give /D= last"},
        {"/D without its equals sign", "/S /D FOLDER LOG",
         "Command line error: the switch takes its value after an equals sign: /D (as in /D=FOLDER or /LOG=FILE)"},
        {"a word that is no switch", "/VERYSILENT stray",
         "Command line error: this is neither a switch nor -argv0 FILE: stray (a value with a space needs double quotes)"},
        {"a missing value", "/S /D=", "Command line error: the switch needs a value: /D="},
        {"a log that cannot be created", "NOLOG", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Medium medium("product-ok");
        MainProgramRecord record;
        std::string log = medium.folder / "setup.log";
        std::string line = c.switches;
        if (line == "NOLOG") {
            line = "/S /LOG=\"" + medium.folder / "no folder\\setup.log" + "\" /D=\"" + medium.folder / "target" + "\"";
        } else {
            size_t folder = line.find("FOLDER");
            if (folder != std::string::npos)
                line.replace(folder, 6, medium.folder / "x");
            size_t at = line.find(" LOG");
            if (at != std::string::npos)
                line.replace(at + 1, 3, "/LOG=\"" + log + "\"");
            else
                line = "/LOG=\"" + log + "\" " + line;
        }
        // A log that cannot be opened has a code of its own.
        std::vector<std::string> lines = RunWithoutWindows(medium, line, c.reason[0] ? 1639 : 1622, c.reason[0] ? log : "");
        EXPECT_FALSE(Exists(medium.folder / "x")) << "a folder was created";
        EXPECT_FALSE(Exists(medium.folder / "target")) << "a folder was created";
        EXPECT_FALSE(Exists(medium.folder / "no folder")) << "the log's folder was created";
        if (c.reason[0]) {
            SCOPED_TRACE(Joined(lines));
            EXPECT_TRUE(HasLine(lines, c.reason));
            EXPECT_TRUE(HasLine(lines, "Exit code: 1639"));
            EXPECT_FALSE(HasLine(lines, "Setup has been started")) << "the run went on";
        }
    }
}

// Every form of the switches an administrator may type installs silently, as its own process: the
// program's own, the names other installers use, an unquoted folder with spaces given last, and
// /LOG= before or after the rest; /HELP with a silent switch writes the switches to the log.
TEST(SilentRun, EverySwitchFormInstallsSilently)
{
    static const struct {
        const char *line;  // TARGET: the folder, unquoted; LOGFILE: the log's path, quoted
        bool installs;
    } cases[] = {
        {"/S /D=\"TARGET\" /LOG=LOGFILE", true},
        {"/s /log=LOGFILE /d=\"TARGET\" -argv0 D:\\kit\\setup.ins", true},
        {"/SILENT /D=\"TARGET\" /LOG=LOGFILE", true},
        {"/VERYSILENT /SUPPRESSMSGBOXES /DIR=\"TARGET\" /NORESTART /LOG=LOGFILE", true},
        {"/VerySilent /NoRestart /LOG=LOGFILE /Dir=TARGET", true},
        {"/S /LOG=LOGFILE /D=TARGET   ", true},
        {"/NORESTART /S /SUPPRESSMSGBOXES /LOG=LOGFILE /D=TARGET", true},
        {"/VERYSILENT /HELP /LOG=LOGFILE", false},
        {"/SILENT /? /LOG=LOGFILE", false},
    };
    for (const auto &c : cases) {
        Medium medium("product-ok");
        MainProgramRecord record;
        std::string target = medium.folder / "Program Files\\Tarvik Apps";
        std::string log = medium.folder / "setup.log";
        std::string line = c.line;
        size_t at = line.find("TARGET");
        if (at != std::string::npos)
            line.replace(at, 6, target);
        line.replace(line.find("LOGFILE"), 7, "\"" + log + "\"");
        SCOPED_TRACE(line);
        std::vector<std::string> lines = RunWithoutWindows(medium, line, 0, log);
        SCOPED_TRACE(Joined(lines));
        EXPECT_TRUE(HasLine(lines, "Silent run"));
        EXPECT_FALSE(HasLine(lines, "Command line error"));
        EXPECT_TRUE(HasLine(lines, "Exit code: 0"));
        EXPECT_EQ(Exists(target + "\\TARVIK32.EXE"), c.installs);
        if (c.installs) {
            ExpectInOrder(lines, {"Install folder from the command line: " + target, "Install folder: " + target});
            EXPECT_NE(record.Wait(), "") << "the main program was not started";
        } else {
            EXPECT_TRUE(HasLine(lines, "Message box id: 1095, buttons: OK"));
        }
    }
}

// A log that names a device: NUL (in any case, with an extension, in a folder) is no log and the run
// installs; any other device name is a log that cannot be opened, which ends a silent run with
// 1622 before anything is made, and nothing reaches the port (the test prefix's COM1, and AUX with
// it, is the plain file C:\com1.dev).
TEST(SilentRun, ALogNamedByADeviceIsNoLogOrOneThatCannotBeOpened)
{
    static const struct {
        const char *log;  // FOLDER\ stands for the medium's test folder
        long exitCode;
    } cases[] = {
        {"NUL", 0}, {"FOLDER\\Nul.txt", 0}, {"COM1", 1622}, {"aux.log", 1622}, {"FOLDER\\com1.txt", 1622},
    };
    const std::string port = "C:\\com1.dev";
    ASSERT_TRUE(Exists(port)) << "the test prefix leads COM1 to " << port;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.log);
        ASSERT_TRUE(WriteFileBytes(port, ""));
        Medium medium("product-ok");
        MainProgramRecord record;
        std::string log = c.log;
        if (log.rfind("FOLDER\\", 0) == 0)
            log.replace(0, 7, medium.folder.Path());
        std::string target = medium.folder / "target";
        RunWithoutWindows(medium, "/S /LOG=\"" + log + "\" /D=\"" + target + "\"", c.exitCode, "");
        EXPECT_EQ(Exists(target + "\\TARVIK32.EXE"), c.exitCode == 0);
        if (c.exitCode != 0) {
            EXPECT_FALSE(Exists(target)) << "a run without its log went on";
        } else {
            EXPECT_NE(record.Wait(), "") << "the main program was not started";
        }
        EXPECT_EQ(ReadFileBytes(port), "") << "the log went to the port";
    }
}

// One setup at a time: while a run waits in its dialog, a second silent run writes 1097 to its log
// and ends with 1618 before its start-up checks, an interactive one shows 1097 (no owner, the
// caption, OK) and exits with 0; /? and a refused command line end before the question arises.
// Once the first run has ended, the next one installs.
TEST(SilentRun, ASecondSetupEndsWith1618WhileTheFirstRuns)
{
    Medium medium("product-ok");
    MainProgramRecord record;
    std::string target = medium.folder / "target";
    SetupProcess first;
    ASSERT_TRUE(first.Start(medium.Path()));
    SeenWindow dialog = first.NextWindow();
    ASSERT_NE(dialog.window, nullptr) << "the first run shows no install-folder dialog";

    static const struct {
        const char *name;
        const char *switches;
        long exitCode;
        const char *line;  // the start of a line the log must hold
    } cases[] = {
        {"a silent run", "/S", 1618, "Message box: Setup is already running."},
        {"a silent run, its box", "/S", 1618, "Message box id: 1097, buttons: OK"},
        {"a silent run, its answer", "/S", 1618, "Message box not shown (silent), answer taken: OK"},
        {"a refused command line", "/S /Quiet", 1639, "Command line error: unknown switch: /Quiet"},
        {"the switches asked for", "/S /?", 0, "Message box id: 1095, buttons: OK"},
    };
    // The second runs start from a folder of their own: the first one's SETUP.EXE is in use.
    Medium other("product-ok");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string log = medium.folder / "second.log";
        DeleteFileA(log.c_str());
        std::vector<std::string> lines = RunWithoutWindows(
            other, std::string(c.switches) + " /LOG=\"" + log + "\" /D=\"" + target + "\"", c.exitCode, log);
        SCOPED_TRACE(Joined(lines));
        EXPECT_TRUE(HasLine(lines, c.line));
        EXPECT_TRUE(HasLine(lines, "Exit code: " + std::to_string(c.exitCode)));
        EXPECT_FALSE(HasLine(lines, "Calling unload fmx")) << "the start-up checks ran";
        EXPECT_FALSE(Exists(target)) << "the second run went on";
    }
    {
        SetupProcess second;
        ASSERT_TRUE(second.Start(other.Path()));
        SeenWindow box = NextOkBox(second, "Setup is already running.", "Tarvik Setup", nullptr);
        ASSERT_NE(box.window, nullptr);
        second.Press(box.window, IDOK);
        EXPECT_EQ(second.WaitExit(), 0);
    }

    first.Press(dialog.window, IDCANCEL);
    ExpectClosing1006(first);
    EXPECT_EQ(first.WaitExit(), 0);
    RunWithoutWindows(medium, "/S /D=\"" + target + "\"", 0, "");
    EXPECT_TRUE(Exists(target + "\\TARVIK32.EXE"));
    EXPECT_NE(record.Wait(), "") << "the main program was not started";
}

// /? shows the switches in a box and exits 0; with /S no box is shown and the text goes to the log.
TEST(SetupUsage, ShowsTheSwitchesInABoxOrWithSInTheLog)
{
    Medium medium("product-ok");
    {
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path(), "/?"));
        SeenWindow box = setup.NextMessageBox();
        ASSERT_TRUE(box.isMessageBox);
        EXPECT_EQ(box.text.rfind("SETUP.EXE [/S] [/D=FOLDER] [/LOG=FILE] [/?] [-argv0 FILE]\n\n/S\t", 0), 0u) << box.text;
        EXPECT_NE(box.text.find("SETUP.EXE /S /D=\"C:\\Apps\\Tarvik\" /LOG=C:\\setup.log"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("\n/D=FOLDER\tinstall into FOLDER instead of the suggested folder; quote it when it "
                                "holds a space, or give /D= last\n"),
                  std::string::npos)
            << box.text;
        EXPECT_NE(box.text.find("Also accepted: /SILENT and /VERYSILENT as /S, /DIR= as /D=, /HELP as /?; "
                                "/SUPPRESSMSGBOXES, /NORESTART"),
                  std::string::npos)
            << box.text;
        EXPECT_EQ(box.caption, "Tarvik Setup");
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
        setup.Press(box.window, IDOK);
        EXPECT_EQ(setup.WaitExit(), 0);
    }
    {
        std::string log = medium.folder / "usage.log";
        std::vector<std::string> lines = RunWithoutWindows(medium, "/S /? /LOG=\"" + log + "\"", 0, log);
        SCOPED_TRACE(Joined(lines));
        EXPECT_TRUE(HasLine(lines, "Message box: SETUP.EXE [/S] [/D=FOLDER] [/LOG=FILE] [/?] [-argv0 FILE]\\n"));
        EXPECT_TRUE(HasLine(lines, "Message box id: 1095, buttons: OK"));
        EXPECT_TRUE(HasLine(lines, "Exit code: 0"));
    }
}

// Without /S, /D fills the dialog's field and the run exits with 0 as before, its log written.
TEST(SetupUsage, AnInteractiveRunTakesDIntoTheFieldAndExitsWith0)
{
    Medium medium("product-ok");
    MainProgramRecord record;
    std::string target = medium.folder / "My Apps\\Tarvik";
    std::string log = medium.folder / "run.log";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path(), "/D=\"" + target + "\" /LOG=\"" + log + "\" /Unknown"));
    SeenWindow dialog = setup.NextWindow();
    ASSERT_NE(dialog.window, nullptr);
    HWND field = GetDlgItem(dialog.window, ID_DESTPATH);
    ASSERT_NE(field, nullptr);
    char text[MAX_PATH] = "";
    SendMessageA(field, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));  // marshalled across processes
    EXPECT_EQ(std::string(text), target);
    setup.Press(dialog.window, IDOK);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_TRUE(Exists(target + "\\TARVIK32.EXE"));
    EXPECT_NE(record.Wait(), "") << "the main program was not started";
    std::vector<std::string> lines = LogLines(log);
    SCOPED_TRACE(Joined(lines));
    EXPECT_TRUE(HasLine(lines, "Command line error: unknown switch: /Unknown (SETUP.EXE /? lists the switches) (passed over)"));
    ExpectInOrder(lines, {"Displaying Welcome Dialog", "Install folder: " + target, "Exit code: 0"});
}

namespace {
// Run by tests/shellext/fs_condition.sh, which makes a folder of drive M:, named by TK_FS_TARGET, a
// 64 KiB tmpfs with one page left free, and links the network folder \\tksmall\share to it.
std::string SmallDisk()
{
    char folder[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("TK_FS_TARGET", folder, sizeof folder);
    return length > 0 && length < sizeof folder ? folder : "";
}
const char smallShare[] = "\\\\tksmall\\share";

// The names in a folder, "." and ".." left out.
std::vector<std::string> NamesIn(const std::string &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (strcmp(data.cFileName, ".") && strcmp(data.cFileName, ".."))
            names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

// The space the files of a folder take in clusters of the given size, in KiB rounded up.
ULONGLONG KiBInClusters(const std::string &folder, DWORD clusterBytes)
{
    ULONGLONG bytes = 0;
    for (const std::string &name : NamesIn(folder)) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExA((folder + "\\" + name).c_str(), GetFileExInfoStandard, &data);
        ULONGLONG size = (ULONGLONG)data.nFileSizeHigh << 32 | data.nFileSizeLow;
        bytes += (size + clusterBytes - 1) / clusterBytes * clusterBytes;
    }
    return (bytes + 1023) / 1024;
}
}  // namespace

// A silent run into a folder on the small disk ends with 112 at the forecast: nothing is written.
TEST(SilentRunFullDisk, AFullDiskEndsWith112)
{
    std::string disk = SmallDisk();
    ASSERT_FALSE(disk.empty()) << "run by fs_condition.sh";
    std::string target = disk + "\\Tarvik";
    Medium medium("product-data", "-0");
    MainProgramRecord record;
    std::string log = medium.folder / "setup.log";
    std::vector<std::string> lines =
        RunWithoutWindows(medium, "/S /D=\"" + target + "\" /LOG=\"" + log + "\"", 112, log);
    SCOPED_TRACE(Joined(lines));
    EXPECT_TRUE(HasLine(lines, "Message box: Drive M: contains 4K of free disk space.\\nSetup requires a minimum of "));
    EXPECT_TRUE(HasLine(lines, "Message box id: 1003, buttons: OK"));
    EXPECT_TRUE(HasLine(lines, "Exit code: 112"));
    EXPECT_EQ(NamesIn(disk), std::vector<std::string>{"filler"}) << "nothing is written on the disk";
}

// Too little space for the product: the sizes the run would write, each in whole clusters, against
// the free space, in a box owned by the dialog, which stays open; a folder elsewhere then installs,
// and what it holds, counted in the small disk's clusters, is the requirement the box named.
TEST(SmallDisk, TooLittleSpaceKeepsTheDialogOpenAndAnotherFolderInstalls)
{
    std::string disk = SmallDisk();
    ASSERT_FALSE(disk.empty()) << "run by fs_condition.sh";
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA((disk + "\\").c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters));
    Medium medium("product-ok");
    MainProgramRecord record;
    std::string small = disk + "\\Tarvik";
    std::string elsewhere = medium.folder / "target";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    SeenWindow dialog = AcceptFolder(setup, small);
    ASSERT_NE(dialog.window, nullptr);
    HWND field = GetDlgItem(dialog.window, ID_DESTPATH);
    SeenWindow box = setup.NextMessageBox();
    ASSERT_TRUE(box.isMessageBox);
    const std::string start = "Drive M: contains 4K of free disk space.\nSetup requires a minimum of ";
    const std::string end = "K.\nPlease select another drive.";
    ASSERT_EQ(box.text.rfind(start, 0), 0u) << box.text;
    ASSERT_GT(box.text.size(), start.size() + end.size());
    EXPECT_EQ(box.text.substr(box.text.size() - end.size()), end);
    std::string required = box.text.substr(start.size(), box.text.size() - start.size() - end.size());
    EXPECT_EQ(box.caption, "Tarvik Setup");
    EXPECT_EQ(box.owner, dialog.window);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    setup.Press(box.window, IDOK);
    EXPECT_FALSE(Exists(small)) << "the folder was created";
    ASSERT_TRUE(IsWindow(dialog.window)) << "the dialog stays open";

    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(elsewhere.c_str()));
    setup.Press(dialog.window, IDOK);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_TRUE(Exists(elsewhere + "\\TARVIK32.EXE"));
    EXPECT_NE(record.Wait(), "") << "the main program was not started";
    EXPECT_EQ(required, std::to_string(KiBInClusters(elsewhere, sectorsPerCluster * bytesPerSector)));
    EXPECT_EQ(NamesIn(disk), std::vector<std::string>{"filler"});
}

// The same on a network folder, where no drive letter fits: 1096 names the folder.
TEST(SmallDisk, ANetworkFolderTooSmallNamesTheFolder)
{
    ASSERT_FALSE(SmallDisk().empty()) << "run by fs_condition.sh";
    Medium medium("product-ok");
    MainProgramRecord record;
    std::string small = std::string(smallShare) + "\\Tarvik";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    SeenWindow dialog = AcceptFolder(setup, small);
    ASSERT_NE(dialog.window, nullptr);
    SeenWindow box = setup.NextMessageBox();
    ASSERT_TRUE(box.isMessageBox);
    const std::string start = "Folder " + small + " contains 4K of free disk space.\nSetup requires a minimum of ";
    EXPECT_EQ(box.text.rfind(start, 0), 0u) << box.text;
    EXPECT_EQ(box.caption, "Tarvik Setup");
    EXPECT_EQ(box.owner, dialog.window);
    setup.Press(box.window, IDOK);
    EXPECT_FALSE(Exists(small));
    ASSERT_TRUE(IsWindow(dialog.window)) << "the dialog stays open";
    setup.Press(dialog.window, IDCANCEL);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(NamesIn(SmallDisk()), std::vector<std::string>{"filler"});
}

// Windows 95 before OSR2 has no GetDiskFreeSpaceExA (Wine has): the volume measured without it, by
// GetDiskFreeSpaceA alone, gives the same clusters and free space, for a folder, one not made yet
// and a network folder; a drive that does not exist gives none.
TEST(SmallDisk, TheVolumeMeasuresTheSameWithoutTheExFunction)
{
    std::string disk = SmallDisk();
    ASSERT_FALSE(disk.empty()) << "run by fs_condition.sh";
    DiskFreeSpaceExProc ex = LookUpDiskFreeSpaceEx();
    ASSERT_NE(ex, nullptr) << "Wine has GetDiskFreeSpaceExA";
    for (const std::string &folder : {disk + "\\", disk + "\\not\\made\\yet\\", std::string(smallShare) + "\\",
                                      std::string(smallShare) + "\\new\\"}) {
        SCOPED_TRACE(folder);
        VolumeSpace withEx = {}, without = {};
        ASSERT_EQ(MeasureVolume(folder.c_str(), ex, &withEx), 1);
        ASSERT_EQ(MeasureVolume(folder.c_str(), nullptr, &without), 1);
        EXPECT_EQ(withEx.clusterBytes, without.clusterBytes);
        EXPECT_EQ(withEx.freeBytes, 4096u) << "one page is left free";
        EXPECT_EQ(without.freeBytes, withEx.freeBytes);
    }
    VolumeSpace none = {};
    char missing[] = "B:\\Tarvik\\";
    for (char letter = 'B'; letter <= 'Y'; ++letter) {
        char root[4] = {letter, ':', '\\', '\0'};
        if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR) {
            missing[0] = letter;
            break;
        }
    }
    EXPECT_EQ(MeasureVolume(missing, nullptr, &none), 0) << missing;
    EXPECT_EQ(MeasureVolume(missing, ex, &none), 0) << missing;
}
