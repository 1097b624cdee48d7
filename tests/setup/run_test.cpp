// Whole runs of the real SETUP.EXE on media laid out by tkmedium, driven from outside as a user
// would: every end of a run shows what it must and leaves exit code 0.
#include <windows.h>

#include <gtest/gtest.h>

#include "dialog.h"
#include "tests/support/medium_maker.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

namespace {
const char message1006[] =
    "The software has not been successfully installed.\nYou must run Setup again before using the software.";

std::string TestData(const char *name)
{
    return std::string(TK_TESTDATA_WIN) + name;
}

// A medium laid out by tkmedium from one of the test products (tests/data/make_setup_products.sh)
// in a folder of the test's own; medium.Path() is where SETUP.EXE starts.
struct Medium {
    TempDir folder;
    std::string path;
    explicit Medium(const char *product, const char *options = "")
    {
        path = folder / "medium\\";
        std::string output;
        EXPECT_EQ(RunTkmedium(options, TestData(product), TestData("companions"), folder / "medium", output), 0)
            << output;
    }
    const std::string &Path() const { return path; }
    std::string Archive() const { return path + "setup.tk"; }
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

FILETIME WriteTime(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}
}  // namespace

TEST(SetupRun, CancellingTheFolderDialogEndsWith1006)
{
    Medium medium("product-ok");
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    SeenWindow dialog = setup.NextWindow();
    ASSERT_NE(dialog.window, nullptr);
    EXPECT_EQ(dialog.caption, "Tarvik Setup");
    setup.Press(dialog.window, IDCANCEL);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
}

TEST(SetupRun, ExtractsTheArchiveFlatIntoTheChosenFolder)
{
    Medium medium("product-ok");
    // The entry's name in both headers becomes a path, which the setup installs flat.
    ASSERT_EQ(ReplaceInFile(medium.Archive(), "docs_help.txt", "docs/help.txt"), 2);
    std::string target = medium.folder / "Program Files\\Tarvik";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path(), "-argv0 D:\\kit\\setup.ins"));
    AcceptFolder(setup, target);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(ReadFileBytes(target + "\\tarvik32.ex_"), ReadFileBytes(TestData("product-ok\\tarvik32.ex_")));
    EXPECT_EQ(ReadFileBytes(target + "\\help.txt"), "Help text for Tarvik.\n");
    EXPECT_EQ(ReadFileBytes(target + "\\readme.txt").size(), 6092u);  // 200 numbered lines
    DWORD attributes = GetFileAttributesA((target + "\\empty.txt").c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "empty entries become empty files";
    EXPECT_EQ(GetFileAttributesA((target + "\\docs").c_str()), INVALID_FILE_ATTRIBUTES) << "no sub-folders";
    // The entry's local time 2002-06-01 12:00:00, as the prefix's time zone converts it.
    SYSTEMTIME local = {2002, 6, 6, 1, 12, 0, 0, 0};
    FILETIME localTime, expected;
    SystemTimeToFileTime(&local, &localTime);
    LocalFileTimeToFileTime(&localTime, &expected);
    FILETIME written = WriteTime(target + "\\readme.txt");
    EXPECT_EQ(CompareFileTime(&written, &expected), 0);
}

TEST(SetupRun, InstallsTkmediumsMediaOfEveryLevelByteForByte)
{
    static const char *const levels[] = {"-0", "", "-9"};
    static const char *const files[] = {"tarvik32.ex_", "readme.txt", "docs_help.txt", "empty.txt"};
    for (const char *level : levels) {
        SCOPED_TRACE(std::string("tkmedium ") + level);
        Medium medium("product-ok", level);
        std::string target = medium.folder / "target";
        SetupProcess setup;
        ASSERT_TRUE(setup.Start(medium.Path()));
        AcceptFolder(setup, target);
        EXPECT_EQ(setup.WaitExit(), 0);
        for (const char *file : files) {
            SCOPED_TRACE(file);
            EXPECT_EQ(GetFileAttributesA((target + "\\" + file).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
            EXPECT_EQ(ReadFileBytes(target + "\\" + file), ReadFileBytes(TestData("product-ok\\") + file));
        }
    }
}

TEST(SetupRun, AMissingArchiveIsReportedByTheExtractorThen1006)
{
    Medium medium("product-ok");
    ASSERT_TRUE(DeleteFileA(medium.Archive().c_str()));
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    AcceptFolder(setup, medium.folder / "target");
    SeenWindow box = setup.NextMessageBox();
    ASSERT_TRUE(box.isMessageBox);
    EXPECT_EQ(box.text.rfind("Can't open input file: ", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("setup.tk"), std::string::npos) << box.text;
    EXPECT_EQ(box.caption, "Error");
    EXPECT_NE(box.owner, nullptr) << "the progress dialog owns the extractor's messages";
    setup.Press(box.window, IDOK);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
}

TEST(SetupRun, ADamagedEntryIsReportedThen1006)
{
    // The first data byte of the stored "tarvik32.ex_" changed, its CRC left as it was.
    Medium medium("product-text", "-0");
    std::string archive = ReadFileBytes(medium.Archive());
    size_t name = archive.find("tarvik32.ex_");
    ASSERT_NE(name, std::string::npos);
    archive[name + 12] = 'X';
    ASSERT_TRUE(WriteFileBytes(medium.Archive(), archive));
    std::string target = medium.folder / "target";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    AcceptFolder(setup, target);
    SeenWindow box = setup.NextMessageBox();
    ASSERT_TRUE(box.isMessageBox);
    EXPECT_EQ(box.text, "ZIP damaged: file " + target + "\\tarvik32.ex_: Bad CRC ada78020 (should be ab867dbb)");
    EXPECT_EQ(box.caption, "Error");
    setup.Press(box.window, IDOK);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(GetFileAttributesA((target + "\\tarvik32.ex_").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the damaged file is removed";
}

// An entry named after a device is refused; it never goes to the device as if installed.
TEST(SetupRun, AnEntryNamedAfterADeviceIsRefusedThen1006)
{
    Medium medium("product-device");
    ASSERT_EQ(ReplaceInFile(medium.Archive(), "nux.txt", "nul.txt"), 2);  // local header and directory
    std::string target = medium.folder / "target";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    AcceptFolder(setup, target);
    SeenWindow box = setup.NextMessageBox();
    ASSERT_TRUE(box.isMessageBox) << "no message: the entry went to the device";
    EXPECT_EQ(box.text, "Can't create output file: " + target + "\\nul.txt");
    EXPECT_EQ(box.caption, "Error");
    setup.Press(box.window, IDOK);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
}

// A damaged first local header is not taken for bytes in front of the archive: the run fails at
// the end record, whose count of entries the walk did not meet, and the first entry is missing.
TEST(SetupRun, ADamagedFirstHeaderIsReportedThen1006)
{
    // The first local header's signature damaged; the first entry's name read from that header.
    Medium medium("product-ok");
    std::string archive = ReadFileBytes(medium.Archive());
    ASSERT_GT(archive.size(), 30u);
    size_t nameLength = static_cast<unsigned char>(archive[26]) | static_cast<unsigned char>(archive[27]) << 8;
    std::string first = archive.substr(30, nameLength);
    archive[0] = 'X';
    ASSERT_TRUE(WriteFileBytes(medium.Archive(), archive));
    std::string target = medium.folder / "target";
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path()));
    AcceptFolder(setup, target);
    SeenWindow box = setup.NextMessageBox();
    ASSERT_TRUE(box.isMessageBox);
    const std::string tail = "setup.tk: entries listed in its directory: 4, found in the archive: 3";
    EXPECT_EQ(box.text.rfind("ZIP damaged: ", 0), 0u) << box.text;
    ASSERT_GE(box.text.size(), tail.size());
    EXPECT_EQ(box.text.substr(box.text.size() - tail.size()), tail);
    EXPECT_EQ(box.caption, "Error");
    setup.Press(box.window, IDOK);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(GetFileAttributesA((target + "\\" + first).c_str()), INVALID_FILE_ATTRIBUTES) << first;
}

TEST(SetupRun, CancelInTheProgressDialogStopsTheRunWith1006)
{
    Medium medium("product-big", "-0");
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
    // While the question is open the extraction waits; the meter counts the archive in 10 KiB units.
    WIN32_FILE_ATTRIBUTE_DATA archive = {};
    GetFileAttributesExA((medium.Archive()).c_str(), GetFileExInfoStandard, &archive);
    EXPECT_EQ(SendDlgItemMessageA(progress.window, ID_METER, 1025 /* MM_GETRANGE */, 0, 0),
              static_cast<LRESULT>((archive.nFileSizeLow >> 10) / 10));
    setup.Press(question.window, IDYES);
    ExpectClosing1006(setup);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(GetFileAttributesA((target + "\\part300.bin").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the run stopped before the last entry";
}
