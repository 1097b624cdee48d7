// Whole runs of the real SETUP.EXE, driven from outside as a user would: every end of a run shows
// what it must and leaves exit code 0.
#include <windows.h>

#include <gtest/gtest.h>

#include "dialog.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

namespace {
const char message1006[] =
    "The software has not been successfully installed.\nYou must run Setup again before using the software.";

std::string TestData(const char *name)
{
    return std::string(TK_TESTDATA_WIN) + name;
}

FILETIME WriteTime(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

const char *const companionNames[] = {"README.TXT", "TARVIK.TXT", "LICENSE.TXT", "VENDOR.TXT",
                                      "WHATSNEW.TXT", "FILE_ID.DIZ", "ORDER.TXT"};

// A medium with the seven companion files, carrying the time of the SETUP.EXE that Start copies
// there, and, when given, the archive as setup.tk.
struct Medium {
    TempDir folder;
    explicit Medium(const char *archive)
    {
        if (archive) {
            EXPECT_TRUE(CopyFileA(TestData(archive).c_str(), (folder / "setup.tk").c_str(), FALSE));
        }
        FILETIME setupTime = WriteTime(BuiltSetupExe());
        for (const char *name : companionNames) {
            std::string path = folder / name;
            EXPECT_TRUE(WriteFileBytes(path, std::string("Companion file ") + name + "\r\n"));
            HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &setupTime));
            CloseHandle(file);
        }
    }
};

// Waits for the install-folder dialog, types the folder and presses OK.
void AcceptFolder(SetupProcess &setup, const std::string &folder)
{
    SeenWindow dialog = setup.NextWindow();
    ASSERT_NE(dialog.window, nullptr) << "no install-folder dialog";
    ASSERT_NE(GetDlgItem(dialog.window, ID_DESTPATH), nullptr);
    SendMessageA(GetDlgItem(dialog.window, ID_DESTPATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    setup.Press(dialog.window, IDOK);
}

void ExpectClosing1006(SetupProcess &setup)
{
    SeenWindow box = setup.NextMessageBox();
    ASSERT_TRUE(box.isMessageBox) << "no closing message";
    EXPECT_EQ(box.text, message1006);
    EXPECT_EQ(box.caption, "Tarvik Setup");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    setup.Press(box.window, IDOK);
}
}  // namespace

TEST(SetupRun, CancellingTheFolderDialogEndsWith1006)
{
    Medium medium("ok.tk");
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.folder.Path()));
    SeenWindow dialog = setup.NextWindow();
    ASSERT_NE(dialog.window, nullptr);
    EXPECT_EQ(dialog.caption, "Tarvik Setup");
    setup.Press(dialog.window, IDCANCEL);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
}

TEST(SetupRun, ExtractsTheArchiveFlatIntoTheChosenFolder)
{
    Medium medium("ok.tk");
    std::string target = medium.folder / "Program Files\\Tarvik";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.folder.Path(), "-argv0 D:\\kit\\setup.ins"));
    AcceptFolder(setup, target);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(ReadFileBytes(target + "\\tarvik32.ex_"), "MZ main program stand-in\n");
    EXPECT_EQ(ReadFileBytes(target + "\\help.txt"), "Help text for Tarvik.\n");
    EXPECT_EQ(ReadFileBytes(target + "\\manual.txt").size(), 6092u);  // 200 numbered lines
    DWORD attributes = GetFileAttributesA((target + "\\empty.txt").c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "empty entries become empty files";
    EXPECT_EQ(GetFileAttributesA((target + "\\docs").c_str()), INVALID_FILE_ATTRIBUTES) << "no sub-folders";
    // The entry's local time 2002-06-01 12:00:00, as the prefix's time zone converts it.
    SYSTEMTIME local = {2002, 6, 6, 1, 12, 0, 0, 0};
    FILETIME localTime, expected;
    SystemTimeToFileTime(&local, &localTime);
    LocalFileTimeToFileTime(&localTime, &expected);
    FILETIME written = WriteTime(target + "\\manual.txt");
    EXPECT_EQ(CompareFileTime(&written, &expected), 0);
}

TEST(SetupRun, AMissingArchiveKeepsTheFolderDialogOpenWithAPlainBox)
{
    Medium medium(nullptr);
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.folder.Path()));
    SeenWindow dialog = setup.NextWindow();
    ASSERT_NE(dialog.window, nullptr);
    SendMessageA(GetDlgItem(dialog.window, ID_DESTPATH), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>((medium.folder / "target").c_str()));
    setup.Press(dialog.window, IDOK);
    SeenWindow box = setup.NextMessageBox();
    ASSERT_TRUE(box.isMessageBox);
    EXPECT_EQ(box.text, "setup.tk is missing");
    EXPECT_EQ(box.caption, "Error") << "no caption of its own";
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    setup.Press(box.window, IDOK);
    EXPECT_EQ(GetFileAttributesA((medium.folder / "target").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the folder is not created before the medium is complete";
    ASSERT_TRUE(IsWindow(dialog.window)) << "the dialog stays open";
    setup.Press(dialog.window, IDCANCEL);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
}

TEST(SetupRun, ExtractsAndCopiesTheCompanionFilesWithTheMainProgramsTime)
{
    Medium medium("ok.tk");
    std::string target = medium.folder / "target";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.folder.Path()));
    AcceptFolder(setup, target);
    EXPECT_EQ(setup.WaitExit(), 0);
    FILETIME mainProgram = WriteTime(target + "\\tarvik32.ex_");
    for (const char *name : companionNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFileBytes(target + "\\" + name), std::string("Companion file ") + name + "\r\n");
        FILETIME copied = WriteTime(target + "\\" + name);
        EXPECT_EQ(CompareFileTime(&copied, &mainProgram), 0);
    }
}

TEST(SetupRun, ADamagedEntryIsReportedThen1006)
{
    Medium medium("badcrc.tk");
    std::string target = medium.folder / "target";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.folder.Path()));
    AcceptFolder(setup, target);
    SeenWindow box = setup.NextMessageBox();
    ASSERT_TRUE(box.isMessageBox);
    EXPECT_EQ(box.text, "ZIP damaged: file " + target + "\\tarvik32.ex_: Bad CRC ada78020 (should be ab867dbb)");
    EXPECT_EQ(box.caption, "Error");
    setup.Press(box.window, IDOK);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
}

TEST(SetupRun, CancelInTheProgressDialogStopsTheRunWith1006)
{
    Medium medium("big.tk");
    std::string target = medium.folder / "target";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.folder.Path()));
    AcceptFolder(setup, target);
    SeenWindow progress = setup.NextWindow();
    ASSERT_NE(progress.window, nullptr);
    ASSERT_NE(GetDlgItem(progress.window, ID_METER), nullptr) << "expected the progress dialog";
    setup.Press(progress.window, IDCANCEL);
    SeenWindow question = setup.NextWindow();
    ASSERT_TRUE(question.isMessageBox);
    EXPECT_EQ(question.text, "Setup has not completed installing the software.\nAre you sure you want to cancel?");
    EXPECT_EQ(question.owner, progress.window);
    // While the question is open the extraction waits; the meter counts the archive in 10 KiB units.
    WIN32_FILE_ATTRIBUTE_DATA archive = {};
    GetFileAttributesExA((medium.folder / "setup.tk").c_str(), GetFileExInfoStandard, &archive);
    EXPECT_EQ(SendDlgItemMessageA(progress.window, ID_METER, 1025 /* MM_GETRANGE */, 0, 0),
              static_cast<LRESULT>((archive.nFileSizeLow >> 10) / 10));
    setup.Press(question.window, IDYES);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(GetFileAttributesA((target + "\\part300.bin").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the run stopped before the last entry";
}
