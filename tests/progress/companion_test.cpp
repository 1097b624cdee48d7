// The companion files verified and copied for real: files on disk with exact time stamps, the
// progress dialog as the run creates it, its meter watched, its boxes recorded.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/product.h"
#include "common/window_messages.h"
#include "progress/companion.h"
#include "progress/meter.h"
#include "res/string_ids.h"
#include "progress/progress_dlg.h"
#include "res/dialog.h"
#include "setup/setup_state.h"
#include "tests/support/failing_medium.h"
#include "tests/support/immutable_file.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/temp_dir.h"

namespace {
// Put gives this time to the source files, while the copies must carry the different time below. A
// copy that merely kept its source's time would therefore fail Stamped.
const FILETIME setupTime = {0x89ABCDEF, 0x01C2F0A0};  // a time in 2003
const FILETIME stamp = {0x12345670, 0x01D00000};      // a time in 2014

// The pattern repeats every 23 characters, which does not divide a chunk of 15,360 bytes: the
// second chunk starts 19 characters into the pattern, with 't' for the seed 'a'. A chunk that is
// repeated, lost or swapped with another thus changes the text.
std::string Text(size_t size, char seed = 'a')
{
    std::string text(size, ' ');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(seed + i % 23);
    return text;
}

// The meter's MM_SETPOS values, seen by a subclass in front of its window procedure.
std::vector<WPARAM> positions;
// A window procedure is a plain function with no access to the fixture, so the replaced procedure
// is kept in a global, which SetUp fills again for the meter of each new dialog.
WNDPROC meterProc;
LRESULT CALLBACK RecordPositions(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == MM_SETPOS)
        positions.push_back(wParam);
    return CallWindowProcA(meterProc, window, message, wParam, lParam);
}

// Counts the copy's reads, passing each to the real _lread.
int reads;
// It has the signature of _lread so that SetCopyReader can put it in that function's place. The
// read that returns 0 at the end of a file is counted too.
UINT WINAPI CountingReader(HFILE file, LPVOID buffer, UINT count)
{
    ++reads;
    return _lread(file, buffer, count);
}

class CompanionTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterMeterClass(GetModuleHandleA(nullptr));
        dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS), nullptr,
                                    ProgressDlgProc, 0);
        ASSERT_NE(dialog, nullptr);
        setupState.progressDialog = dialog;
        ShowWindow(dialog, SW_SHOW);
        HWND meter = GetDlgItem(dialog, ID_METER);
        meterProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(meter, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordPositions)));
        SendMessageA(meter, MM_SETRANGE, 1000, 0);
        positions.clear();
        reads = 0;
        SetCopyReader(CountingReader);
        lstrcpyA(setupState.sourceDir, source.Path().c_str());
        lstrcpyA(setupState.installDirSlash, install.Path().c_str());
        setupState.setupFileTime = setupTime;
        setupState.stampTime = stamp;
        setupState.cursor = LoadCursorA(nullptr, IDC_WAIT);
    }
    void TearDown() override
    {
        SetCopyReader(nullptr);
        if (dialog)
            DestroyWindow(dialog);
    }
    // Puts a companion file on the medium with the setup's time (or another).
    void Put(const char *name, const std::string &bytes, const FILETIME &time = setupTime)
    {
        ASSERT_TRUE(WriteFileBytes(source / name, bytes));
        ASSERT_TRUE(SetWriteTime(source / name, time));
    }
    void PutAll(size_t size = 100)
    {
        for (const char *name : COMPANION_NAMES)
            Put(name, Text(size, name[0]));
    }
    // Reading a file moves its last-access time: tests look at the stamp before the contents.
    bool Stamped(const std::string &path)
    {
        FileTimes times = TimesOf(path);
        return SameTime(times.creation, stamp) && SameTime(times.access, stamp) && SameTime(times.write, stamp);
    }
    void ExpectOneBox(HWND owner, const std::string &text)
    {
        RecordedBox box = TakeOneBox(owner, text);
        EXPECT_EQ(box.caption, "Tarvik Setup");
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
        EXPECT_EQ(box.icon, BoxIcon::Error);
    }

    // gtest builds a new fixture object for each test, so no test sees files that another one left
    // in these folders.
    TempDir source;
    TempDir install;
    HWND dialog = nullptr;
};

}  // namespace

TEST_F(CompanionTest, VerifyModeSumsTheSizesAnSzddFileWithItsExpandedSize)
{
    PutAll(100);
    Put("LICENSE.TXT", SzddHeader(50000) + Text(300));
    setupState.totalKB = 7;
    EXPECT_EQ(ProcessCompanionFiles(nullptr, COMPANION_VERIFY, nullptr), 1);
    EXPECT_EQ(setupState.totalKB, 7u + 6 * 100 + 50000) << "bytes are added to what totalKB held";
    EXPECT_TRUE(Boxes().Take().empty());
    EXPECT_FALSE(Exists(install / "README.TXT")) << "verify mode copies nothing";
    EXPECT_TRUE(positions.empty());
}

// The record given is the one compared, whatever the run's scratch record holds.
TEST(MatchesSetupTime, ComparesTheGivenRecordsLastWriteTimeInAll64Bits)
{
    static const struct {
        const char *name;
        FILETIME time;
        bool matches;
    } cases[] = {
        {"the same time", setupTime, true},
        {"the low word differs", {setupTime.dwLowDateTime ^ 1, setupTime.dwHighDateTime}, false},
        {"the high word differs", {setupTime.dwLowDateTime, setupTime.dwHighDateTime ^ 0x80000000}, false},
    };
    setupState.setupFileTime = setupTime;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WIN32_FIND_DATAA found = {};
        found.ftLastWriteTime = c.time;
        found.ftCreationTime = setupTime;
        setupState.findData.ftLastWriteTime = c.matches ? stamp : setupTime;
        EXPECT_EQ(MatchesSetupTime(found), c.matches);
    }
}

// A lastChar of 0 keeps the name unchanged. The one-character name is the edge case: its only
// character is replaced, and nothing is added to it.
TEST(CompanionDestinationName, ALastCharReplacesTheNamesLastCharacter)
{
    static const struct {
        CompanionFile row;
        const char *expected;
    } cases[] = {
        {{"README.TXT", 0}, "README.TXT"},
        {{"README.TX_", 'T'}, "README.TXT"},
        {{"ORDER.TXT", '_'}, "ORDER.TX_"},
        {{"X", '_'}, "_"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row.name);
        char name[MAX_PATH];
        CompanionDestinationName(c.row, name);
        EXPECT_STREQ(name, c.expected);
    }
}

// 77 is the size passed in by the caller, which must come back whenever the header is not complete
// and exact. The 13-byte case lacks only the last byte of the size, and 0xFFFFFFF0 shows that a
// size above the signed range is kept. Literals with zero bytes need the explicit length of 14, or
// the string would end at the first zero.
TEST_F(CompanionTest, GetExpandedSizeReadsOnlyACompleteSzddHeader)
{
    static const struct {
        const char *name;
        std::string bytes;
        DWORD expected;
    } cases[] = {
        {"SZDD header", SzddHeader(50000) + "compressed", 50000},
        {"SZDD header alone", SzddHeader(0xFFFFFFF0u), 0xFFFFFFF0u},
        {"13 bytes of a header", SzddHeader(50000).substr(0, 13), 77},
        {"second signature word differs", std::string("SZDD\x88\xF0\x27\x34" "A_\x50\xC3\0\0", 14), 77},
        {"KWAJ header", std::string("KWAJ\x88\xF0\x27\xD1" "A_\x50\xC3\0\0", 14), 77},
        {"plain text", "Plain companion text of twenty-eight bytes", 77},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(source / "probe.txt", c.bytes));
        EXPECT_EQ(GetExpandedSize((source / "probe.txt").c_str(), 77), c.expected);
    }
    EXPECT_EQ(GetExpandedSize((source / "absent.txt").c_str(), 77), 77u) << "an unreadable file";
}

TEST_F(CompanionTest, AMissingFileStopsEitherModeWith1013)
{
    for (int mode : {COMPANION_VERIFY, COMPANION_COPY}) {
        SCOPED_TRACE(mode == COMPANION_COPY ? "copy mode" : "verify mode");
        RemoveTree(source.Path());
        CreateDirectoryA(source.Path().c_str(), nullptr);
        RemoveTree(install.Path());
        CreateDirectoryA(install.Path().c_str(), nullptr);
        PutAll();
        DeleteFileA((source / "VENDOR.TXT").c_str());
        HWND owner = mode == COMPANION_COPY ? dialog : nullptr;
        Boxes().Answer(IDOK);
        EXPECT_EQ(ProcessCompanionFiles(owner, mode, nullptr), 0);
        ExpectOneBox(owner, "Cannot find required file VENDOR.TXT.  Please verify that the file exists on the installation disk.");
        for (int row = 0; row < 7; ++row)
            EXPECT_EQ(Exists(install / COMPANION_NAMES[row]), mode == COMPANION_COPY && row < 3) << COMPANION_NAMES[row];
    }
}

TEST_F(CompanionTest, ATimeStampOffByOneUnitStopsWith1023)
{
    static const struct {
        const char *name;
        FILETIME time;
    } cases[] = {
        {"one unit later", {setupTime.dwLowDateTime + 1, setupTime.dwHighDateTime}},
        {"one unit earlier", {setupTime.dwLowDateTime - 1, setupTime.dwHighDateTime}},
        {"only the high word differs", {setupTime.dwLowDateTime, setupTime.dwHighDateTime + 1}},
    };
    // Both modes: the copy checks again what the verify pass saw, since the medium may have
    // changed while the archive was extracted.
    for (int mode : {COMPANION_VERIFY, COMPANION_COPY}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
            PutAll();
            Put("WHATSNEW.TXT", "news", c.time);
            DeleteFileA((install / "WHATSNEW.TXT").c_str());
            Boxes().Answer(IDOK);
            EXPECT_EQ(ProcessCompanionFiles(dialog, mode, nullptr), 0);
            ExpectOneBox(dialog, "Date/time stamp on the file WHATSNEW.TXT does not match the date/time stamp on SETUP.EXE.");
            EXPECT_FALSE(Exists(install / "WHATSNEW.TXT"));
        }
    }
}

TEST_F(CompanionTest, CopyModeCopiesEveryFileStampedAndShowsItsName)
{
    PutAll(3000);
    Put("ORDER.TXT", "");
    std::string compressed = SzddHeader(50000) + Text(2986, 'L');  // 3,000 bytes, copied as they are
    Put("LICENSE.TXT", compressed);
    EXPECT_EQ(ProcessCompanionFiles(dialog, COMPANION_COPY, nullptr), 1);
    EXPECT_TRUE(Boxes().Take().empty());
    for (const char *name : COMPANION_NAMES) {
        SCOPED_TRACE(name);
        std::string expected = lstrcmpA(name, "ORDER.TXT") == 0     ? ""
                               : lstrcmpA(name, "LICENSE.TXT") == 0 ? compressed
                                                                    : Text(3000, name[0]);
        EXPECT_TRUE(Stamped(install / name)) << "creation, last access and last write";
        EXPECT_EQ(ReadFileBytes(install / name), expected);
    }
    EXPECT_EQ(setupState.bytesCopied, 6 * 3000u);
    char shown[64];
    GetDlgItemTextA(dialog, ID_FILENAME, shown, sizeof shown);
    EXPECT_STREQ(shown, "ORDER.TXT");
}

// The copy names its files through the dialog's paced name line: an engine name still waiting
// there is older than the file being copied and never comes back over its name.
TEST_F(CompanionTest, ACopiedFileIsNamedOverAnEngineNameStillWaiting)
{
    PutAll();
    SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("first.dat"));
    SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("waiting.dat"));
    EXPECT_EQ(CopyCompanionFile((source / "README.TXT").c_str(), 0, nullptr), 1);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 25)  // the line's pace of 20 ms runs out
        Sleep(1);
    SendMessageA(dialog, UM_PROGRESS, 0, 0);
    PumpMessages();
    ShowPendingName(dialog);
    char shown[64];
    GetDlgItemTextA(dialog, ID_FILENAME, shown, sizeof shown);
    EXPECT_STREQ(shown, "README.TXT");
}

// A full read does not tell whether more follows, so a file of exactly one chunk needs a second
// read, which returns 0. With 2 * 15,360 + 1 bytes the third read returns a single byte, and such
// a short read ends the copy without a fourth.
TEST_F(CompanionTest, AFileOfExactlyOneChunkIsReadTwiceAndStamped)
{
    Put("README.TXT", Text(COPY_CHUNK_BYTES));
    EXPECT_EQ(CopyFileWithProgress((source / "README.TXT").c_str(), (install / "README.TXT").c_str()), 0);
    EXPECT_EQ(reads, 2) << "15,360 bytes, then 0";
    EXPECT_TRUE(Stamped(install / "README.TXT"));
    EXPECT_EQ(ReadFileBytes(install / "README.TXT"), Text(COPY_CHUNK_BYTES));

    reads = 0;
    Put("TARVIK.TXT", Text(COPY_CHUNK_BYTES * 2 + 1));
    EXPECT_EQ(CopyFileWithProgress((source / "TARVIK.TXT").c_str(), (install / "TARVIK.TXT").c_str()), 0);
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(ReadFileBytes(install / "TARVIK.TXT"), Text(COPY_CHUNK_BYTES * 2 + 1));
}

TEST_F(CompanionTest, AReadFailingPartWayIsASourceThatCannotBeRead)
{
    // A medium on failing_fs: README.TXT has 40,000 bytes and a read that reaches past byte 20,000
    // fails, so the first chunk arrives and the second read fails.
    std::string mount = source / "medium";
    ASSERT_TRUE(CreateDirectoryA(mount.c_str(), nullptr));
    FailingMedium medium(mount, 40000, 20000);
    ASSERT_TRUE(medium.Mounted());
    std::string from = mount + "\\README.TXT";
    std::string to = install / "README.TXT";
    EXPECT_EQ(CopyFileWithProgress(from.c_str(), to.c_str()), MSG_CANNOT_OPEN);
    EXPECT_EQ(reads, 2);
    EXPECT_FALSE(Stamped(to)) << "a shortened file gets no time stamp";
    std::string firstChunk;
    for (int i = 0; i < COPY_CHUNK_BYTES; ++i)
        firstChunk += static_cast<char>('A' + i % 26);
    EXPECT_EQ(ReadFileBytes(to), firstChunk) << "what was read, no more";

    // The whole pass on that medium: the failure is reported and the pass stops there.
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(from.c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    setupState.setupFileTime = data.ftLastWriteTime;
    lstrcpyA(setupState.sourceDir, (mount + "\\").c_str());
    Boxes().Answer(IDOK);
    EXPECT_EQ(ProcessCompanionFiles(dialog, COMPANION_COPY, nullptr), 0);
    ExpectOneBox(dialog, "Cannot open " + from + " for writing");
    EXPECT_FALSE(Exists(install / "TARVIK.TXT")) << "the pass stops";
}

TEST_F(CompanionTest, FailuresAreReportedWithTheirPaths)
{
    std::string from = source / "README.TXT";
    std::string to = install / "README.TXT";
    static const struct {
        int code;
        bool source;
        const char *text;
    } cases[] = {
        {MSG_CANNOT_OPEN, true, "Cannot open %s for writing"},
        {MSG_CANNOT_OPEN_FOR_WRITING, false, "Cannot open %s for writing"},
        {MSG_ERROR_WRITING, false, "Error writing to %s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        Boxes().Answer(IDOK);
        EXPECT_EQ(ReportCopyError(c.code, from.c_str(), to.c_str(), nullptr), 0);
        std::string text = c.text;
        text.replace(text.find("%s"), 2, c.source ? from : to);
        ExpectOneBox(dialog, text);
    }
    EXPECT_EQ(ReportCopyError(0, from.c_str(), to.c_str(), nullptr), 1);
    EXPECT_TRUE(Boxes().Take().empty());

    // A source that cannot be opened, through the whole row.
    Boxes().Answer(IDOK);
    EXPECT_EQ(CopyCompanionFile(from.c_str(), 0, nullptr), 0);
    ExpectOneBox(dialog, "Cannot open " + from + " for writing");
    EXPECT_FALSE(Exists(to));
}

TEST_F(CompanionTest, AReadOnlyDestinationGives1018WithItsPath)
{
    Put("README.TXT", "new text");
    ASSERT_TRUE(WriteFileBytes(install / "README.TXT", "old text"));
    // As root Wine writes a file whatever its attributes; an immutable file cannot be written.
    ASSERT_TRUE(SetImmutable(install / "README.TXT", true));
    Boxes().Answer(IDOK);
    int result = ProcessCompanionFiles(dialog, COMPANION_COPY, nullptr);
    SetImmutable(install / "README.TXT", false);
    EXPECT_EQ(result, 0);
    ExpectOneBox(dialog, "Cannot open " + (install / "README.TXT") + " for writing");
    EXPECT_EQ(ReadFileBytes(install / "README.TXT"), "old text");
}

// A destination that is the medium's file itself, reached through a hard link in the install folder
// or through the medium's folder spelt otherwise, is refused with 1018 naming it before it is
// opened: created over its source it would be cut to nothing before a byte of it is read.
TEST_F(CompanionTest, ACopyOntoItsOwnSourceGives1018AndLeavesTheMediumWhole)
{
    static const struct {
        const char *name;
        bool hardLink;
        std::string folder;
    } cases[] = {
        {"a hard link to the medium's file", true, install.Path()},
        {"the medium's folder with forward slashes", false, Slashed(source.Path())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PutAll();
        DeleteFileA((install / "README.TXT").c_str());
        if (c.hardLink) {
            ASSERT_TRUE(CreateHardLinkA((install / "README.TXT").c_str(), (source / "README.TXT").c_str(), nullptr));
        }
        lstrcpyA(setupState.installDirSlash, c.folder.c_str());
        std::map<std::string, std::string> before = ListTree(source.Path());
        Boxes().Answer(IDOK);
        EXPECT_EQ(ProcessCompanionFiles(dialog, COMPANION_COPY, nullptr), 0);
        ExpectOneBox(dialog, "Cannot open " + c.folder + "README.TXT for writing");
        EXPECT_EQ(ListTree(source.Path()), before);
        EXPECT_EQ(ReadFileBytes(source / "README.TXT"), Text(100, 'R'));
    }
}

TEST_F(CompanionTest, CancelConfirmedBeforeAFileCopiesItsFirstChunkStampedAndStops)
{
    PutAll(20000);
    Boxes().Answer(IDYES);
    // The click waits in the queue; the drain before the first file handles it.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(ProcessCompanionFiles(dialog, COMPANION_COPY, nullptr), 0);
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u) << "the confirmation, and nothing from the copy";
    EXPECT_EQ(setupState.cancelRequested, 1);
    EXPECT_TRUE(Stamped(install / "README.TXT"));
    EXPECT_EQ(ReadFileBytes(install / "README.TXT"), Text(COPY_CHUNK_BYTES, 'R'));
    EXPECT_FALSE(Exists(install / "TARVIK.TXT"));
    EXPECT_EQ(reads, 1);
}

TEST_F(CompanionTest, ACancelAlreadyRequestedStillCopiesTheFirstChunk)
{
    PutAll(20000);
    setupState.cancelRequested = 1;
    EXPECT_EQ(ProcessCompanionFiles(dialog, COMPANION_COPY, nullptr), 0);
    EXPECT_TRUE(Boxes().Take().empty());
    EXPECT_TRUE(Stamped(install / "README.TXT"));
    EXPECT_EQ(ReadFileBytes(install / "README.TXT").size(), static_cast<size_t>(COPY_CHUNK_BYTES));
    EXPECT_FALSE(Exists(install / "TARVIK.TXT"));
}

TEST_F(CompanionTest, TheMeterMovesPerUnitOnTopOfTheExtractionsPosition)
{
    static const struct {
        const char *name;
        size_t each;  // bytes of each of the seven files
        size_t last;  // bytes of the last one (ORDER.TXT) when not 0
        std::vector<WPARAM> expected;
    } cases[] = {
        {"a stage under 10,240 bytes", 1462, 0, {}},                 // 10,234 bytes in all
        {"one byte short of 10,240 bytes", 1462, 1467, {}},          // 10,239 bytes
        {"exactly 10,240 bytes after the last file", 1462, 1468, {41}},
        {"10,241 bytes", 1463, 0, {41}},
        {"seven files of 3,000 bytes", 3000, 0, {41}},              // at 12,000; 21,000 is under 22,240
        // Reads of 15,360 and 4,640 bytes: a move at every other read, by two units.
        {"files of 20,000 bytes", 20000, 0, {41, 43, 45, 47, 49, 51, 53}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PutAll(c.each);
        if (c.last)
            Put("ORDER.TXT", Text(c.last, 'O'));
        setupState.bytesCopied = 0;
        setupState.lastReported = 0;
        SendMessageA(dialog, UM_PROGRESS, 40, 0);  // where the extraction left the meter
        positions.clear();
        EXPECT_EQ(ProcessCompanionFiles(dialog, COMPANION_COPY, nullptr), 1);
        EXPECT_EQ(positions, c.expected);
    }
}
