// Whole runs of the real SETUP.EXE over an earlier installation (an old main program, the user's
// edited copies of files the archive also holds, a file of the user's own): every run that does
// not finish leaves each name, its bytes and its last-write time as they were, and no run writes
// through a link planted under a name it writes.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/product.h"
#include "res/dialog.h"
#include "tests/setup/run_medium.h"
#include "tests/support/host_program.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

namespace {
// The earlier installation's time: 1 January 2000.
const FILETIME earlierTime = {0x1C6E5400u, 0x01BF53EBu};

// The names whose presence, bytes or time differ.
std::string Differences(const std::map<std::string, std::string> &before, const std::map<std::string, std::string> &after)
{
    std::string text;
    for (const auto &entry : before) {
        auto other = after.find(entry.first);
        if (other == after.end())
            text += "gone: " + entry.first + "\n";
        else if (other->second != entry.second)
            text += "changed: " + entry.first + "\n";
    }
    for (const auto &entry : after)
        if (!before.count(entry.first))
            text += "added: " + entry.first + "\n";
    return text;
}

// An earlier installation in folder: the old main program, the user's edits of the named files
// (entries of the archive or companion files), the user's own notes.txt, all of an old time.
void LayOutEarlierInstallation(const std::string &folder, const std::vector<std::string> &edited)
{
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::vector<std::string> names = edited;
    names.push_back(MAIN_PROGRAM_FILE);
    names.push_back("notes.txt");
    for (const std::string &name : names) {
        ASSERT_TRUE(WriteFileBytes(folder + "\\" + name, "the user's own " + name + "\r\n")) << name;
        ASSERT_TRUE(SetWriteTime(folder + "\\" + name, earlierTime)) << name;
    }
}

// The archive's local headers in order: the offset of each entry's data and its name.
struct LocalEntry {
    std::string name;
    size_t dataAt;
    size_t size;
};

std::vector<LocalEntry> LocalEntries(const std::string &archive)
{
    std::vector<LocalEntry> entries;
    auto get16 = [&](size_t at) { return static_cast<unsigned char>(archive[at]) | static_cast<unsigned char>(archive[at + 1]) << 8; };
    auto get32 = [&](size_t at) { return static_cast<size_t>(get16(at)) | static_cast<size_t>(get16(at + 2)) << 16; };
    for (size_t at = 0; at + 30 <= archive.size() && archive.compare(at, 4, "PK\3\4") == 0;) {
        size_t nameLength = get16(at + 26), extraLength = get16(at + 28), size = get32(at + 18);
        entries.push_back({archive.substr(at + 30, nameLength), at + 30 + nameLength + extraLength, size});
        at += 30 + nameLength + extraLength + size;
    }
    return entries;
}

// Reads the progress dialog's name line across the process until it names partN.bin for N at least
// number (product-big's entries, in order).
void WaitForPartShown(HWND progress, int number)
{
    for (;;) {
        char shown[64] = "";
        GetDlgItemTextA(progress, ID_FILENAME, shown, sizeof shown);
        if (strncmp(shown, "part", 4) == 0 && atoi(shown + 4) >= number)
            return;
        ASSERT_TRUE(IsWindow(progress)) << "the extraction ended before the entry was shown";
        Sleep(1);
    }
}

// Presses Cancel in the progress dialog as soon as it is there. The run is held while each look
// for the dialog is made and between the look that finds it and the press, so the Cancel waits in
// its queue before the extraction has gone further than one short step: its question then holds
// the extraction near its start, however busy the machine. Null when no dialog came.
HWND CancelAsTheProgressDialogOpens(SetupProcess &setup)
{
    WindowQuery query;
    query.processId = setup.ProcessId();
    query.withControl = ID_METER;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000 && setup.Running();) {
        if (!setup.HoldMainThread())
            return nullptr;
        HWND progress = FindTopWindow(query);
        if (progress)
            setup.Press(progress, IDCANCEL);
        setup.ReleaseMainThread();
        if (progress)
            return progress;
        Sleep(1);
    }
    return nullptr;
}

}  // namespace

// Cancel once the name line shows an entry well into the archive: the user's files that the run
// had replaced come back, the new ones go, the old main program stays.
TEST(Transaction, CancelInTheMiddleOfTheExtractionLeavesTheFolderAsItWas)
{
    Medium medium("product-big", "-0");
    MainProgramRecord record;
    std::string target = medium.folder / "target";
    LayOutEarlierInstallation(target, {"part1.bin", "part2.bin", "part200.bin", "README.TXT"});
    std::map<std::string, std::string> before = ListTree(target);
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    AcceptFolder(setup, target);
    SeenWindow progress = setup.NextWindow();
    ASSERT_NE(GetDlgItem(progress.window, ID_METER), nullptr) << "expected the progress dialog";
    ASSERT_NO_FATAL_FAILURE(WaitForPartShown(progress.window, 20));
    setup.Press(progress.window, IDCANCEL);
    SeenWindow question = setup.NextMessageBox();
    ASSERT_TRUE(question.isMessageBox);
    EXPECT_NE(ReadFileBytes(target + "\\part1.bin"), "the user's own part1.bin\r\n") << "part1.bin not yet replaced";
    setup.Press(question.window, IDYES);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(Differences(before, ListTree(target)), "");
    EXPECT_FALSE(Exists(record.path));
}

// A failure after the run changed the folder, each ending with its box and then 1006: a damaged
// entry after others (the user's copy of the damaged one stays, neither deleted nor replaced), and
// a failed rename (the archive's local header names the main program otherwise: 1018, and the old
// main program is back in place).
TEST(Transaction, AFailureAfterChangesLeavesTheFolderAsItWas)
{
    enum Failure { DamagedLastEntry, FailedRename };
    for (Failure failure : {DamagedLastEntry, FailedRename}) {
        SCOPED_TRACE(failure == DamagedLastEntry ? "a damaged last entry" : "a failed rename");
        Medium medium("product-data", "-0");
        std::string archive = ReadFileBytes(medium.Archive());
        std::vector<LocalEntry> entries = LocalEntries(archive);
        ASSERT_GE(entries.size(), 3u);
        const LocalEntry &last = entries.back();
        ASSERT_GT(last.size, 0u) << last.name;
        std::string target = medium.folder / "target";
        std::string expected;
        if (failure == DamagedLastEntry) {
            archive[last.dataAt] ^= 0x55;
            ASSERT_TRUE(WriteFileBytes(medium.Archive(), archive));
            expected = "ZIP damaged: file " + target + "\\" + last.name + ": Bad CRC ";
        } else {
            ASSERT_EQ(ReplaceInFile(medium.Archive(), "tarvik32.ex_", "tarvik32.exx", 1), 1);
            expected = "Cannot open " + target + "\\TARVIK32.EXE for writing";
        }
        MainProgramRecord record;
        std::vector<std::string> edited = {"ORDER.TXT"};
        for (const LocalEntry &entry : entries)
            if (entry.name != "tarvik32.ex_")
                edited.push_back(entry.name);
        LayOutEarlierInstallation(target, edited);
        std::map<std::string, std::string> before = ListTree(target);
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path()));
        AcceptFolder(setup, target);
        SeenWindow box = setup.NextMessageBox();
        ASSERT_TRUE(box.isMessageBox);
        EXPECT_EQ(box.text.substr(0, expected.size()), expected);
        setup.Press(box.window, IDOK);
        ExpectClosing1006(setup);
        EXPECT_EQ(setup.WaitExit(), 0);
        EXPECT_EQ(Differences(before, ListTree(target)), "");
        EXPECT_FALSE(Exists(record.path));
    }
}

// Yes and Yes to deleting the 16-bit copy, then a medium without ORDER.TXT, then Cancel: the
// 16-bit program is still there.
TEST(Transaction, TheSixteenBitCopyStaysWhenTheMediumIsIncompleteAndTheUserCancels)
{
    Medium medium("product-ok");
    ASSERT_TRUE(DeleteFileA((medium.Path() + "ORDER.TXT").c_str()));
    std::string target = medium.folder / "target";
    LayOutEarlierInstallation(target, {OLD_PROGRAM_FILE});
    std::map<std::string, std::string> before = ListTree(target);
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    SeenWindow dialog = AcceptFolder(setup, target);
    ASSERT_NE(dialog.window, nullptr);
    for (int question = 0; question < 2; ++question) {
        SeenWindow box = setup.NextMessageBox();
        ASSERT_TRUE(box.isMessageBox);
        setup.Press(box.window, IDYES);
    }
    SeenWindow missing = setup.NextMessageBox();
    ASSERT_TRUE(missing.isMessageBox);
    EXPECT_EQ(missing.text.rfind("Cannot find required file ORDER.TXT.", 0), 0u) << missing.text;
    setup.Press(missing.window, IDOK);
    EXPECT_EQ(Differences(before, ListTree(target)), "") << "changed while the dialog is open";
    setup.Press(dialog.window, IDCANCEL);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(Differences(before, ListTree(target)), "");
}

// A run that fails after it made the install folder and its parents removes them again.
TEST(Transaction, AFailedRunRemovesTheFoldersItMade)
{
    Medium medium("product-data", "-0");
    std::string archive = ReadFileBytes(medium.Archive());
    std::vector<LocalEntry> entries = LocalEntries(archive);
    ASSERT_FALSE(entries.empty());
    archive[entries.back().dataAt] ^= 0x55;
    ASSERT_TRUE(WriteFileBytes(medium.Archive(), archive));
    std::string top = medium.folder / "Apps";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path(), "/S /D=" + top + "\\Tools\\Tarvik"));
    EXPECT_EQ(setup.WaitExit(30000), 1620);
    EXPECT_FALSE(Exists(top)) << "the folders the run made are left";
}

// An installation over an earlier one: the user's own file stays, the product's files are new,
// and nothing of the run's own is left in the folder.
TEST(Transaction, AnInstallationOverAnEarlierOneLeavesNoHiddenFolder)
{
    Medium medium("product-ok");
    MainProgramRecord record;
    std::string target = medium.folder / "target";
    LayOutEarlierInstallation(target, {"manual.txt", "README.TXT", STUB_FILE_NAME});
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path(), "/S /D=" + target));
    EXPECT_EQ(setup.WaitExit(30000), 0);
    EXPECT_NE(record.Wait(), "");
    EXPECT_EQ(ReadFileBytes(target + "\\notes.txt"), "the user's own notes.txt\r\n");
    EXPECT_EQ(ReadFileBytes(target + "\\manual.txt"), ReadFileBytes(TestData("product-ok\\manual.txt")));
    EXPECT_EQ(ReadFileBytes(target + "\\README.TXT"), ReadFileBytes(TestData("companions\\README.TXT")));
    EXPECT_EQ(ReadFileBytes(target + "\\" + MAIN_PROGRAM_FILE), ReadFileBytes(TestData("product-ok\\tarvik32.ex_")));
    EXPECT_FALSE(Exists(target + "\\" + HIDDEN_FOLDER_NAME));
    EXPECT_FALSE(Exists(target + "\\tarvik32.ex_"));
}

// Links planted under an entry's, a companion file's, the stub's and the main program's names,
// pointing outside: the outside files keep their bytes, and each name becomes the product's file.
TEST(Link, LinksUnderTheNamesTheRunWritesAreReplacedNotWrittenThrough)
{
    Medium medium("product-ok");
    MainProgramRecord record;
    TempDir outside;
    std::string target = medium.folder / "target";
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    static const char *const names[] = {"manual.txt", "README.TXT", STUB_FILE_NAME, MAIN_PROGRAM_FILE};
    for (const char *name : names) {
        std::string secret = outside / (std::string("secret-") + name);
        ASSERT_TRUE(WriteFileBytes(secret, std::string("outside ") + name));
        ASSERT_TRUE(PlantLink(secret, target + "\\" + name)) << name;
        ASSERT_EQ(ReadFileBytes(target + "\\" + name), std::string("outside ") + name) << "not a link";
    }
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path(), "/S /D=" + target));
    EXPECT_EQ(setup.WaitExit(30000), 0);
    EXPECT_NE(record.Wait(), "");
    for (const char *name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFileBytes(outside / (std::string("secret-") + name)), std::string("outside ") + name)
            << "written through the link";
        EXPECT_NE(ReadFileBytes(target + "\\" + name), std::string("outside ") + name);
    }
    EXPECT_EQ(ReadFileBytes(target + "\\manual.txt"), ReadFileBytes(TestData("product-ok\\manual.txt")));
    EXPECT_EQ(ReadFileBytes(target + "\\README.TXT"), ReadFileBytes(TestData("companions\\README.TXT")));
}

// A link to an outside folder under an entry's name cannot be replaced: the run fails, the undo
// runs, and the outside folder is as it was.
TEST(Link, ALinkToAFolderUnderAnEntrysNameFailsTheRunAndMovesNothing)
{
    Medium medium("product-ok");
    MainProgramRecord record;
    TempDir outside;
    ASSERT_TRUE(WriteFileBytes(outside / "kept.txt", "kept"));
    std::string target = medium.folder / "target";
    LayOutEarlierInstallation(target, {"README.TXT"});
    std::string folderLink = target + "\\manual.txt";
    std::string outsideFolder = outside.Path().substr(0, outside.Path().size() - 1);
    ASSERT_TRUE(PlantLink(outsideFolder, folderLink));
    std::map<std::string, std::string> outsideBefore = ListTree(outsideFolder);
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path(), "/S /D=" + target));
    EXPECT_NE(setup.WaitExit(30000), 0);
    EXPECT_EQ(Differences(outsideBefore, ListTree(outsideFolder)), "");
    EXPECT_EQ(ReadFileBytes(target + "\\README.TXT"), "the user's own README.TXT\r\n");
    EXPECT_EQ(ReadFileBytes(target + "\\" + MAIN_PROGRAM_FILE), std::string("the user's own ") + MAIN_PROGRAM_FILE + "\r\n");
    EXPECT_FALSE(Exists(target + "\\" + HIDDEN_FOLDER_NAME));
    EXPECT_FALSE(Exists(record.path));
    EXPECT_TRUE(RemoveLink(folderLink));
}

// An entry named after the run's hidden folder is refused when it is about to be written, and the
// run's changes are undone.
TEST(Transaction, AnEntryNamedAfterTheHiddenFolderIsRefused)
{
    Medium medium("product-data", "-0");
    // The local header alone: the directory, which the forecast reads, keeps the main program.
    static_assert(sizeof HIDDEN_FOLDER_NAME == sizeof "tarvik32.ex_", "a name of the same length");
    ASSERT_EQ(ReplaceInFile(medium.Archive(), "tarvik32.ex_", HIDDEN_FOLDER_NAME, 1), 1);
    std::string target = medium.folder / "target";
    LayOutEarlierInstallation(target, {"manual.txt"});
    std::map<std::string, std::string> before = ListTree(target);
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path(), "/S /D=" + target));
    EXPECT_NE(setup.WaitExit(30000), 0);
    EXPECT_EQ(Differences(before, ListTree(target)), "");
}

namespace {
// A silent run on a medium without ORDER.TXT: the acceptance (and the recovery at its start) runs,
// then the medium is refused with 1620 before anything changes.
long RunOnIncompleteMedium(const std::string &target)
{
    Medium medium("product-ok");
    EXPECT_TRUE(DeleteFileA((medium.Path() + "ORDER.TXT").c_str()));
    SetupProcess setup;
    EXPECT_TRUE(setup.Start(medium.Path(), "/S /D=" + target));
    return setup.WaitExit(30000);
}

std::string Hidden(const std::string &target)
{
    return target + "\\" + HIDDEN_FOLDER_NAME;
}
}  // namespace

// The process killed in the middle of the extraction leaves its record; the next run puts the
// folder back at the start of its acceptance (here on a medium it then refuses), and a run after
// it installs.
TEST(Transaction, AKilledRunIsPutBackByTheNextRun)
{
    Medium medium("product-big", "-0");
    MainProgramRecord record;
    std::string target = medium.folder / "target";
    LayOutEarlierInstallation(target, {"part1.bin", "part2.bin", "README.TXT"});
    std::map<std::string, std::string> before = ListTree(target);
    {
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path()));
        AcceptFolder(setup, target);
        SeenWindow progress = setup.NextWindow();
        ASSERT_NE(GetDlgItem(progress.window, ID_METER), nullptr) << "expected the progress dialog";
        ASSERT_NO_FATAL_FAILURE(WaitForPartShown(progress.window, 20));
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, setup.ProcessId());
        ASSERT_NE(process, nullptr);
        ASSERT_TRUE(TerminateProcess(process, 9));
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    }
    ASSERT_TRUE(Exists(Hidden(target))) << "the killed run left no record";
    EXPECT_NE(Differences(before, ListTree(target)), "");
    EXPECT_EQ(RunOnIncompleteMedium(target), 1620);
    EXPECT_EQ(Differences(before, ListTree(target)), "");
    SetupProcess again;
    ASSERT_TRUE(again.Start(medium.Path(), "/S /D=" + target));
    // Installed: product-big's main program is a line of text, which cannot be started (1627).
    EXPECT_EQ(again.WaitExit(60000), 1627);
    EXPECT_EQ(ReadFileBytes(target + "\\" + MAIN_PROGRAM_FILE), ReadFileBytes(TestData("product-big\\tarvik32.ex_")));
    EXPECT_EQ(ReadFileBytes(target + "\\part1.bin"), ReadFileBytes(TestData("product-big\\part1.bin")));
    EXPECT_FALSE(Exists(Hidden(target)));
    EXPECT_EQ(ReadFileBytes(target + "\\notes.txt"), "the user's own notes.txt\r\n");
}

// The states a killed run leaves: the user's manual.txt moved aside and a new one written, or
// linked aside (a second name in the hidden folder) with the new one written under a number and
// its line recorded but not yet moved over the name; a new README.TXT; the record complete. Cut at
// every byte, a record never costs the user a file; complete, it puts the folder back as it was,
// with no second name left to the user's file.
TEST(Transaction, ARecordCutAtEveryByteNeverLosesAFile)
{
    static const struct {
        const char *what;
        bool linked;
        const char *record;
    } states[] = {
        {"moved aside", false, "A 0 manual.txt\r\nC manual.txt\r\nC README.TXT\r\n"},
        {"linked aside", true, "C README.TXT\r\nA 0 manual.txt\r\nT 00001 manual.txt\r\nC manual.txt\r\n"},
    };
    TempDir root;
    for (const auto &state : states) {
        const std::string full = state.record;
        for (size_t cut = 0; cut <= full.size(); ++cut) {
            SCOPED_TRACE(std::string(state.what) + ", cut at " + std::to_string(cut));
            std::string target = root / (std::string(state.linked ? "l" : "m") + std::to_string(cut));
            LayOutEarlierInstallation(target, {"manual.txt"});
            std::map<std::string, std::string> before = ListTree(target);
            std::string manual = target + "\\manual.txt", aside = Hidden(target) + "\\0\\manual.txt";
            ASSERT_TRUE(CreateDirectoryA(Hidden(target).c_str(), nullptr));
            ASSERT_TRUE(CreateDirectoryA((Hidden(target) + "\\0").c_str(), nullptr));
            if (state.linked) {
                ASSERT_TRUE(CreateHardLinkA(aside.c_str(), manual.c_str(), nullptr));
                ASSERT_TRUE(WriteFileBytes(Hidden(target) + "\\~TK00001.NEW", "the run's manual.txt"));
            } else {
                ASSERT_TRUE(MoveFileA(manual.c_str(), aside.c_str()));
                ASSERT_TRUE(WriteFileBytes(manual, "the run's manual.txt"));
            }
            ASSERT_TRUE(WriteFileBytes(target + "\\README.TXT", "the run's README.TXT"));
            ASSERT_TRUE(WriteFileBytes(Hidden(target) + "\\" + HIDDEN_FOLDER_NAME, full.substr(0, cut)));
            EXPECT_EQ(RunOnIncompleteMedium(target), 1620);
            std::string users = "the user's own manual.txt\r\n";
            EXPECT_TRUE(ReadFileBytes(manual) == users || ReadFileBytes(aside) == users)
                << "the user's manual.txt is lost";
            EXPECT_EQ(ReadFileBytes(target + "\\notes.txt"), "the user's own notes.txt\r\n");
            if (cut == full.size()) {
                EXPECT_EQ(Differences(before, ListTree(target)), "");
            }
        }
    }
}

// Forged records, and a hidden folder that is a link: nothing outside the folder changes; a record
// that fails a check is ignored and left in place; a hidden folder that is not a plain folder
// refuses the folder (1024, exit 267).
TEST(Transaction, AForgedRecordIsIgnoredAndActsOnNothingOutside)
{
    static const struct {
        const char *what;
        const char *record;
    } cases[] = {
        {"a backslash", "A 0 ..\\secret.txt\r\n"},
        {"a slash", "A 0 ../secret.txt\r\n"},
        {"dot dot", "A 0 ..\r\n"},
        {"no sub-folder number", "A secret.txt\r\n"},
        {"a number too long", "A 000000 secret.txt\r\n"},
        {"a drive", "C C:secret.txt\r\n"},
        {"a stream", "C notes.txt:stream\r\n"},
        {"a device", "C NUL\r\n"},
        {"the hidden folder's name", "A 0 ~tksetup.tmp\r\n"},
        {"an unknown line", "X notes.txt\r\n"},
        {"a bad number", "T 0001G notes.txt\r\n"},
        {"an empty name", "C \r\n"},
    };
    TempDir root;
    TempDir outside;
    ASSERT_TRUE(WriteFileBytes(outside / "secret.txt", "outside"));
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string target = root / ("t" + std::to_string(index++));
        LayOutEarlierInstallation(target, {"manual.txt"});
        ASSERT_TRUE(CreateDirectoryA(Hidden(target).c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(Hidden(target) + "\\" + HIDDEN_FOLDER_NAME, c.record));
        ASSERT_TRUE(WriteFileBytes(Hidden(target) + "\\secret.txt", "aside"));
        std::map<std::string, std::string> before = ListTree(target);
        EXPECT_EQ(RunOnIncompleteMedium(target), 1620);
        EXPECT_EQ(Differences(before, ListTree(target)), "");
        EXPECT_EQ(ReadFileBytes(outside / "secret.txt"), "outside");
    }
    // The hidden folder a link to a folder outside.
    std::string target = root / "linked";
    LayOutEarlierInstallation(target, {"manual.txt"});
    ASSERT_TRUE(WriteFileBytes(outside / HIDDEN_FOLDER_NAME, "A 0 secret.txt\r\n"));
    std::string outsideFolder = outside.Path().substr(0, outside.Path().size() - 1);
    ASSERT_TRUE(PlantLink(outsideFolder, Hidden(target)));
    std::map<std::string, std::string> outsideBefore = ListTree(outsideFolder);
    EXPECT_EQ(RunOnIncompleteMedium(target), 267);
    EXPECT_EQ(Differences(outsideBefore, ListTree(outsideFolder)), "");
    EXPECT_FALSE(Exists(target + "\\secret.txt"));
    EXPECT_TRUE(RemoveLink(Hidden(target)));
}

// Run by tests/shellext/fs_condition.sh, which makes the folder of drive M: that TK_FS_TARGET names
// an empty 48 MiB tmpfs. An installation over an earlier one there: Cancel, pressed as the progress
// dialog opens, asks its question near the extraction's start and holds it while the test fills
// the disk, No lets it go on into the full disk, and the undo puts the folder back without needing
// any space.
TEST(TransactionFullDisk, AFullDiskInTheMiddleLeavesTheFolderAsItWas)
{
    char disk[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("TK_FS_TARGET", disk, sizeof disk);
    ASSERT_TRUE(length > 0 && length < sizeof disk) << "run through fs_condition.sh";
    Medium medium("product-big", "-0");
    MainProgramRecord record;
    std::string target = std::string(disk) + "\\target";
    std::vector<std::string> edited;
    for (int i = 1; i <= 300; i += 50)
        edited.push_back("part" + std::to_string(i) + ".bin");
    edited.push_back("README.TXT");
    LayOutEarlierInstallation(target, edited);
    std::map<std::string, std::string> before = ListTree(target);
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    AcceptFolder(setup, target);
    ASSERT_NE(CancelAsTheProgressDialogOpens(setup), nullptr) << "expected the progress dialog";
    SeenWindow question = setup.NextMessageBox();
    ASSERT_TRUE(question.isMessageBox);
    std::string filler = std::string(disk) + "\\filler";
    HANDLE file = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string chunk(65536, 'f');
    DWORD written = 0;
    while (WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) && written == chunk.size())
        ;
    CloseHandle(file);
    setup.Press(question.window, IDNO);
    SeenWindow failure = setup.NextMessageBox();
    ASSERT_TRUE(failure.isMessageBox);
    EXPECT_TRUE(failure.text.rfind("Error writing to " + target + "\\part", 0) == 0
                && failure.text.find("Possible cause: disk full") != std::string::npos)
        << failure.text;
    setup.Press(failure.window, IDOK);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_TRUE(DeleteFileA(filler.c_str()));
    EXPECT_EQ(Differences(before, ListTree(target)), "");
    EXPECT_FALSE(Exists(record.path));
    RemoveTree(target);
}
