// The engine inside the Win32 program under Wine: real files, real message boxes, and a window of
// the test's own that answers UM_SHOWNAME and UM_PROGRESS as the progress dialog does.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/messages.h"
#include "common/window_messages.h"
#include "progress/progress_dlg.h"
#include "setup/exit_codes.h"
#include "setup/setup_state.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"
#include "unzip/output_hooks.h"
#include "unzip/platform.h"
#include "unzip/unzip.h"

namespace {
// What the stand-in for the progress dialog received, and what it replies.
struct OwnerLog {
    std::vector<std::string> names;
    std::vector<WPARAM> progress;
    int cancelAtName = -1;      // reply 1 to UM_PROGRESS from the report after this name on
    int cancelFlagAtName = -1;  // set cancelRequested (what PumpMessages returns) at this name
    bool cancelEveryReport = false;  // reply 1 to every UM_PROGRESS, before any name too
};
OwnerLog ownerLog;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_SHOWNAME) {
        ownerLog.names.push_back(reinterpret_cast<const char *>(lParam));
        if (static_cast<int>(ownerLog.names.size()) - 1 == ownerLog.cancelFlagAtName)
            setupState.cancelRequested = 1;
        return TRUE;
    }
    if (message == UM_PROGRESS) {
        ownerLog.progress.push_back(wParam);
        if (ownerLog.cancelEveryReport)
            return 1;
        return ownerLog.cancelAtName >= 0 && static_cast<int>(ownerLog.names.size()) - 1 >= ownerLog.cancelAtName;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string ArchivesRoot()
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string path = exe;
    path = path.substr(0, path.find_last_of('\\'));  // ...\bin
    return path.substr(0, path.find_last_of('\\') + 1) + "unzip_archives\\";
}


class Engine : public testing::Test {
protected:
    void SetUp() override
    {
        ownerLog = OwnerLog();
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = OwnerProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TkTestProgress";
        RegisterClassA(&windowClass);
        owner = CreateWindowA("TkTestProgress", "progress", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
        dest = dir / "out";
        CreateDirectoryA(dest.c_str(), nullptr);
        // The drain and cancel of the progress dialog, as SETUP.EXE's run installs them.
        PlatformSetQueue(&progressQueue);
    }
    void TearDown() override
    {
        PlatformSetQueue(nullptr);
        DestroyWindow(owner);
    }

    UnzipOptions Options(const std::string &archive, const char *destDir)
    {
        UnzipOptions options;
        memset(&options, 0, sizeof options);
        archivePath = archive;
        options.archivePath = archivePath.c_str();
        options.destDir = destDir;
        options.ownerWindow = owner;
        return options;
    }

    // Extracts the archive, which fails with one box: owned by the owner window, no caption of
    // its own ("Error" under Wine), the error icon and a single OK button.
    void ExpectOneErrorBox(const std::string &archive, uint16_t reportBadCrc, const std::string &text)
    {
        Boxes().Answer(IDOK);
        UnzipOptions options = Options(archive, dest.c_str());
        options.reportBadCrc = reportBadCrc;
        EXPECT_EQ(ExtractArchive(&options), 1);
        EXPECT_EQ(options.result, 2);
        RecordedBox box = TakeOneBox(owner, text);
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.icon, BoxIcon::Error);
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    }

    HWND owner = nullptr;
    TempDir dir;
    std::string dest;
    std::string archivePath;
};

// The producers' archives come out as unzip extracted them, with the entries' local times.
TEST_F(Engine, ProducerArchivesMatchUnzip)
{
    // zip_default needs the default password, which this executable links (test_password.cpp).
    static const char *const archives[] = {"zip_l6", "zip_stream", "zip_enc", "7z_mx9", "py_stream", "zip_default"};
    for (const char *name : archives) {
        SCOPED_TRACE(name);
        std::string out = dest + "\\" + name;
        CreateDirectoryA(out.c_str(), nullptr);
        CreateDirectoryA((out + "\\docs").c_str(), nullptr);
        CreateDirectoryA((out + "\\docs\\deep").c_str(), nullptr);
        UnzipOptions options = Options(ArchivesRoot() + "archives\\" + name + ".zip", out.c_str());
        options.keepPaths = 1;
        options.reportBadCrc = 1;
        options.hasPassword = strstr(name, "_enc") != nullptr;
        options.password = "secret";
        ASSERT_EQ(ExtractArchive(&options), 1);
        ASSERT_EQ(options.result, 0);
        std::ifstream times(ArchivesRoot() + "times\\" + name + ".txt");
        std::string file;
        int y, mo, d, h, mi, s, count = 0;
        while (times >> file >> y >> mo >> d >> h >> mi >> s) {
            SCOPED_TRACE(file);
            std::string local = file;
            for (char &c : local)
                if (c == '/')
                    c = '\\';
            std::string expected = ReadFileBytes(ArchivesRoot() + "expected\\" + name + "\\" + local);
            EXPECT_TRUE(ReadFileBytes(out + "\\" + local) == expected) << "differs from unzip's";
            SYSTEMTIME when = {};
            when.wYear = static_cast<WORD>(y);
            when.wMonth = static_cast<WORD>(mo);
            when.wDay = static_cast<WORD>(d);
            when.wHour = static_cast<WORD>(h);
            when.wMinute = static_cast<WORD>(mi);
            when.wSecond = static_cast<WORD>(s);
            FILETIME localTime, utc;
            SystemTimeToFileTime(&when, &localTime);
            LocalFileTimeToFileTime(&localTime, &utc);
            FILETIME written = WriteTime(out + "\\" + local);
            EXPECT_EQ(CompareFileTime(&written, &utc), 0);
            ++count;
        }
        EXPECT_EQ(count, 7);
    }
    EXPECT_TRUE(Boxes().Take().empty());
}

// The owner gets each name before its data and a progress report per entry and per read.
TEST_F(Engine, ReportsToTheOwnerWindow)
{
    std::string archive = dir / "p.zip";
    WriteFileBytes(archive, StoredZip({{"docs/big.bin", std::string(100000, 'b')}, {"empty.txt", ""}}));
    UnzipOptions options = Options(archive, dest.c_str());
    ASSERT_EQ(ExtractArchive(&options), 1);
    EXPECT_EQ(options.result, 0);
    EXPECT_EQ(ownerLog.names, (std::vector<std::string>{"big.bin", "empty.txt"}));
    EXPECT_EQ(ownerLog.progress, (std::vector<WPARAM>{0, 2, 5, 8, 9, 9}));
    EXPECT_EQ(ReadFileBytes(dest + "\\big.bin"), std::string(100000, 'b'));
    // The entry's DOS time, 12:00:00 on 1 June 2002, as local time.
    FILETIME local, utc;
    DosDateTimeToFileTime(0x2CC1, 0x6000, &local);
    LocalFileTimeToFileTime(&local, &utc);
    FILETIME written = WriteTime(dest + "\\empty.txt");
    EXPECT_EQ(CompareFileTime(&written, &utc), 0);
}

// The engine's boxes, one for each failure.
TEST_F(Engine, FailuresShowOneErrorBox)
{
    struct Case {
        const char *what;
        std::string archive;
        uint16_t reportBadCrc;
        std::string text;
    };
    std::string crcArchive = dir / "crc.zip";
    WriteFileBytes(crcArchive, StoredZip({{"crc.txt", "content"}}, 0, true));
    std::string methodArchive = dir / "method.zip";
    WriteFileBytes(methodArchive, StoredZip({{"packed.bin", "xx"}}, 14));
    std::string cutArchive = dir / "cut.zip";
    WriteFileBytes(cutArchive, StoredZip({{"cut.txt", std::string(5000, 'c')}}).substr(0, 3000));
    char crcText[128];
    wsprintfA(crcText, "Bad CRC %08lx (should be 0badc0de)", static_cast<unsigned long>(Crc("content")));
    const Case cases[] = {
        {"bad CRC", crcArchive, 1, "ZIP damaged: file " + dest + "\\crc.txt: " + crcText},
        {"unknown method", methodArchive, 0, "unknown compression"},
        {"short read", cutArchive, 0, "Error reading " + cutArchive + ".  Possible cause: bad disk"},
        {"garbage", dir / "garbage.zip", 0, "Invalid Zipfile Header"},
    };
    WriteFileBytes(dir / "garbage.zip", std::string(100, 'g'));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOneErrorBox(c.archive, c.reportBadCrc, c.text);
        // The archive is closed again: it can be deleted.
        EXPECT_TRUE(DeleteFileA(c.archive.c_str())) << GetLastError();
    }
    EXPECT_FALSE(Exists(dest + "\\crc.txt")) << "a damaged file is removed";
    EXPECT_FALSE(Exists(dest + "\\packed.bin"));
    EXPECT_FALSE(Exists(dest + "\\cut.txt"));
}

// Damage told from bytes in front of an archive, and the archives the engine does not read, made
// by real producers: one box each, result 2, nothing written.
TEST_F(Engine, DamagedAndUnreadArchivesAreRefused)
{
    struct Case {
        const char *file;
        const char *text;  // %s: the archive path
    };
    static const Case cases[] = {
        {"first_header.zip", "ZIP damaged: %s: entries listed in its directory: 9, found in the archive: 8"},
        {"split.zip", "Can't read %s: split (multi-disk) archives are not supported"},
        {"zip64_py.zip", "Can't read %s: ZIP64 archives are not supported"},
        {"zip64_zip.zip", "Can't read %s: ZIP64 archives are not supported"},
        {"text_end.txt", "Invalid Zipfile Header"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string archive = ArchivesRoot() + "damaged\\" + c.file;
        char text[1024];
        wsprintfA(text, c.text, archive.c_str());
        Boxes().Answer(IDOK);
        UnzipOptions options = Options(archive, dest.c_str());
        options.keepPaths = 0;
        ASSERT_EQ(ExtractArchive(&options), 1);
        EXPECT_EQ(options.result, 2);
        std::vector<RecordedBox> boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
    }
}

// -e passes over only entries known to be empty: the entries of an archive written through a pipe
// say 0 in their local headers, and are extracted.
TEST_F(Engine, SkipEmptyExtractsStreamedEntries)
{
    UnzipOptions options = Options(ArchivesRoot() + "archives\\zip_stream.zip", dest.c_str());
    options.skipEmpty = 1;
    options.reportBadCrc = 1;
    ASSERT_EQ(ExtractArchive(&options), 1);
    EXPECT_EQ(options.result, 0);
    EXPECT_EQ(ownerLog.names, (std::vector<std::string>{"readme.txt", "notes.txt", "hello.txt", "random.bin",
                                                         "stored100k.bin", "text.txt"}));
    EXPECT_TRUE(ReadFileBytes(dest + "\\hello.txt") == ReadFileBytes(ArchivesRoot() + "expected\\zip_stream\\hello.txt"));
    EXPECT_FALSE(Exists(dest + "\\empty.txt"));
    EXPECT_TRUE(Boxes().Take().empty());
}

// Names: the archive's OEM name is created under its ANSI form; the box shows the archive name
// converted to OEM; the progress dialog sees the stored form.
TEST_F(Engine, CharacterSetsOfNames)
{
    std::string archive = dir / "oem.zip";
    WriteFileBytes(archive, StoredZip({{"\x81" "ber.txt", "umlaut"}}));  // CP437 u-umlaut
    UnzipOptions options = Options(archive, dest.c_str());
    ASSERT_EQ(ExtractArchive(&options), 1);
    EXPECT_EQ(options.result, 0);
    char ansi[] = "\x81" "ber.txt";
    OemToCharA(ansi, ansi);
    EXPECT_STRNE(ansi, "\x81" "ber.txt");
    EXPECT_EQ(ReadFileBytes(dest + "\\" + ansi), "umlaut");
    EXPECT_EQ(ownerLog.names, std::vector<std::string>{"\x81" "ber.txt"});

    std::string missing = dir / "caf\xE9";  // no dot: opened as ...\caf<e-acute>.ZIP
    char oem[MAX_PATH];
    lstrcpyA(oem, (missing + ".ZIP").c_str());
    CharToOemA(oem, oem);
    Boxes().Answer(IDOK);
    options = Options(missing, dest.c_str());
    ExtractArchive(&options);
    EXPECT_EQ(options.result, 2);
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Can't open input file: ") + oem);
}

TEST_F(Engine, CancelFromTheOwner)
{
    std::string archive = dir / "c.zip";
    WriteFileBytes(archive, StoredZip({{"first.txt", "1"}, {"second.bin", std::string(90000, 's')}}));
    for (int byFlag : {0, 1}) {
        SCOPED_TRACE(byFlag ? "cancelRequested, seen by the queue drain" : "reply to UM_PROGRESS");
        ownerLog = OwnerLog();
        setupState.cancelRequested = 0;
        (byFlag ? ownerLog.cancelFlagAtName : ownerLog.cancelAtName) = 1;
        DeleteFileA((dest + "\\first.txt").c_str());
        UnzipOptions options = Options(archive, dest.c_str());
        ASSERT_EQ(ExtractArchive(&options), 1);
        EXPECT_EQ(options.result, 99);
        EXPECT_EQ(ReadFileBytes(dest + "\\first.txt"), "1");
        EXPECT_FALSE(Exists(dest + "\\second.bin"));
    }
    EXPECT_TRUE(Boxes().Take().empty());
    setupState.cancelRequested = 0;
}

// Without a queue of the program's (tkunzip), the engine's Win32 side drains the queue itself and
// no flag of the setup's cancels the run; the owner's reply still does.
TEST_F(Engine, WithoutAQueueOnlyTheOwnerCancels)
{
    PlatformSetQueue(nullptr);
    std::string archive = dir / "q.zip";
    WriteFileBytes(archive, StoredZip({{"first.txt", "1"}, {"second.bin", std::string(90000, 's')}}));
    ownerLog.cancelFlagAtName = 0;
    UnzipOptions options = Options(archive, dest.c_str());
    ASSERT_EQ(ExtractArchive(&options), 1);
    EXPECT_EQ(options.result, 0);
    EXPECT_EQ(ReadFileBytes(dest + "\\second.bin"), std::string(90000, 's'));
    setupState.cancelRequested = 0;

    ownerLog = OwnerLog();
    ownerLog.cancelAtName = 1;
    options = Options(archive, dest.c_str());
    ASSERT_EQ(ExtractArchive(&options), 1);
    EXPECT_EQ(options.result, 99);
    EXPECT_TRUE(Boxes().Take().empty());
}

// Without the program's routines (tkunzip, tkmedium), the engine's Win32 side loads its texts from
// the program's own string table, "!" fragments joined, and shows its box with MessageBoxA: the same
// text, caption and button, while the setup's box routine sees nothing. In a silent run that routine
// would show no box and keep the text as the last one's; here the box shows and the last text stays.
TEST_F(Engine, WithoutTheProgramsRoutinesItsOwnTextsAndBoxesServe)
{
    struct Case {
        const char *what;
        std::string bytes;
        std::string text;
    };
    char crcText[128];
    wsprintfA(crcText, "Bad CRC %08lx (should be 0badc0de)", static_cast<unsigned long>(Crc("content")));
    const Case cases[] = {
        {"garbage", std::string(100, 'g'), "Invalid Zipfile Header"},
        {"bad CRC", StoredZip({{"crc.txt", "content"}}, 0, true), "ZIP damaged: file " + dest + "\\crc.txt: " + crcText},
    };
    SetSilentRun(1);
    ShowPlainText(nullptr, "before the engine", nullptr, MB_OK);
    SetSilentRun(0);
    ASSERT_STREQ(LastBoxText(), "before the engine");
    SetSilentRun(1);
    PlatformSetProgram(nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string archive = dir / "own.zip";
        WriteFileBytes(archive, c.bytes);
        ExpectOneErrorBox(archive, 1, c.text);
        EXPECT_STREQ(LastBoxText(), "before the engine");
    }
    SetSilentRun(0);
    EXPECT_FALSE(Exists(dest + "\\crc.txt")) << "a damaged file is removed";
    // A text of four fragments comes out whole, as the setup's loader joins it; an unknown id is empty.
    std::string joined = PlatformLoadMessage(MSG_SHELLEXT_BUSY);
    EXPECT_EQ(joined, LoadMessage(MSG_SHELLEXT_BUSY));
    EXPECT_NE(joined.find("Would you like to continue?"), std::string::npos) << joined;
    EXPECT_STREQ(PlatformLoadMessage(60000), "");
}

// Bytes that are no record in front of the archive are scanned over in the read buffer with
// progress reports to the owner: the meter moves during the scan, and a cancel stops it.
TEST_F(Engine, ScanOverBytesThatAreNoRecordCanBeCancelled)
{
    std::string archive = dir / "g.zip";
    const size_t garbage = 5 * 1000 * 1000;
    WriteFileBytes(archive, std::string(garbage, 'g') + StoredZip({{"found.txt", "found"}}));
    UnzipOptions options = Options(archive, dest.c_str());
    ASSERT_EQ(ExtractArchive(&options), 1);
    EXPECT_EQ(options.result, 0);
    EXPECT_EQ(ownerLog.names, std::vector<std::string>{"found.txt"});
    ASSERT_GE(ownerLog.progress.size(), garbage / 28672);
    EXPECT_EQ(ownerLog.progress.back(), garbage / 10240);

    // The owner's reply to a report of the scan cancels: nothing was shown or written.
    ownerLog = OwnerLog();
    ownerLog.cancelEveryReport = true;
    DeleteFileA((dest + "\\found.txt").c_str());
    options = Options(archive, dest.c_str());
    ASSERT_EQ(ExtractArchive(&options), 1);
    EXPECT_EQ(options.result, 99);
    EXPECT_TRUE(ownerLog.names.empty());
    EXPECT_LE(ownerLog.progress.size(), 1u) << "the scan went on after the cancel";
    EXPECT_FALSE(Exists(dest + "\\found.txt"));
    EXPECT_TRUE(Boxes().Take().empty());
}

// An output file that cannot be created (a folder holds its name) fails the run with its path.
TEST_F(Engine, OutputFileThatCannotBeCreated)
{
    std::string archive = dir / "ro.zip";
    WriteFileBytes(archive, StoredZip({{"ro.txt", "new"}, {"later.txt", "never"}}));
    CreateDirectoryA((dest + "\\ro.txt").c_str(), nullptr);
    Boxes().Answer(IDOK);
    UnzipOptions options = Options(archive, dest.c_str());
    ExtractArchive(&options);
    EXPECT_EQ(options.result, 2);
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't create output file: " + dest + "\\ro.txt");
    EXPECT_NE(GetFileAttributesA((dest + "\\ro.txt").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_FALSE(Exists(dest + "\\later.txt"));
}

bool IsEmptyFolder(const std::string &folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    bool empty = true;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, ".."))
                empty = false;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return empty;
}

DWORD SizeOf(const char *path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExA(path, GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0xFFFFFFFFu;
}

// A name that opens a device is refused as a name that cannot be created, and nothing reaches the
// device. COM1 (and AUX, which Wine maps to it) lead to the plain file C:\com1.dev of the test
// prefix (scripts/wine-prefix.sh); NUL is the null device, where only the refusal can be seen.
TEST_F(Engine, DeviceNamesAreRefused)
{
    const char *device = "C:\\com1.dev";
    ASSERT_NE(SizeOf(device), 0xFFFFFFFFu) << "COM1 is not on a plain file; scripts/wine-prefix.sh sets it";
    // The mapping holds: what is written to COM1 lands in the file.
    HFILE probe = _lcreat("COM1", 0);
    ASSERT_NE(probe, HFILE_ERROR);
    _lwrite(probe, "probe", 5);
    _lclose(probe);
    ASSERT_EQ(SizeOf(device), 5u);
    HANDLE truncate = CreateFileA(device, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    ASSERT_NE(truncate, INVALID_HANDLE_VALUE);
    CloseHandle(truncate);

    struct Case {
        const char *name;
        int keepPaths;
        const char *refusedAs;  // after destDir and a backslash; null: only the start of the box is checked
    };
    static const Case cases[] = {
        {"COM1", 0, "COM1"},
        {"aux.txt", 0, "aux.txt"},
        {"com1 .txt", 0, "com1 .txt"},
        {"docs/Com1.log", 0, "Com1.log"},
        {"NUL", 0, "NUL"},
        {"nul.txt", 0, "nul.txt"},
        {"com1", 1, "com1"},
        {"aux/inside.txt", 1, "aux\\inside.txt"},
        // OEM 0xEA (an omega in code page 437) becomes "O" in code page 1252: a device only in ANSI,
        // the name the file would be created under.
        {"C\xEAM1.txt", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.keepPaths ? ", kept paths" : ""));
        std::string archive = dir / "device.zip";
        WriteFileBytes(archive, StoredZip({{c.name, "to the device"}}));
        Boxes().Answer(IDOK);
        UnzipOptions options = Options(archive, dest.c_str());
        options.keepPaths = c.keepPaths;
        ASSERT_EQ(ExtractArchive(&options), 1);
        EXPECT_EQ(options.result, 2);
        std::vector<RecordedBox> boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        if (c.refusedAs) {
            EXPECT_EQ(boxes[0].text, "Can't create output file: " + dest + "\\" + c.refusedAs);
        } else {
            EXPECT_EQ(boxes[0].text.rfind("Can't create output file: " + dest + "\\", 0), 0u) << boxes[0].text;
        }
        EXPECT_EQ(SizeOf(device), 0u) << "written to COM1";
        EXPECT_TRUE(IsEmptyFolder(dest));
        EXPECT_TRUE(ownerLog.names.empty());
    }
}

// Kept folder parts that would leave the destination, among them the forms Windows trims to ".."
// ("...", ". ."), are refused before anything is created, with the reason 1070.
TEST_F(Engine, KeptPathsThatLeaveTheDestinationNameTheirReason)
{
    static const char *const names[] = {"../evil.txt", "sub/.../evil.txt", "sub/. ./evil.txt", "sub/..\\..\\evil.txt",
                                        "C:/evil.txt", "sub/file.txt:stream", "//server/share/evil.txt"};
    const std::string reason = "\nThe stored name leads outside the destination folder (a drive, a stream, a network "
                               "path or \"..\").";
    CreateDirectoryA((dest + "\\sub").c_str(), nullptr);
    for (const char *name : names) {
        SCOPED_TRACE(name);
        std::string archive = dir / "climb.zip";
        WriteFileBytes(archive, StoredZip({{name, "payload"}}));
        Boxes().Answer(IDOK);
        UnzipOptions options = Options(archive, dest.c_str());
        options.keepPaths = 1;
        ASSERT_EQ(ExtractArchive(&options), 1);
        EXPECT_EQ(options.result, 2);
        std::vector<RecordedBox> boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string &text = boxes[0].text;
        EXPECT_EQ(text.rfind("Can't create output file: " + dest + "\\", 0), 0u) << text;
        ASSERT_GE(text.size(), reason.size());
        EXPECT_EQ(text.substr(text.size() - reason.size()), reason) << text;
        EXPECT_FALSE(Exists(dir / "evil.txt"));
    }
    RemoveDirectoryA((dest + "\\sub").c_str());
    EXPECT_TRUE(IsEmptyFolder(dest));
}

// An empty destination is the current folder: a separator in front of the stored name does not
// take the file to the root of the drive.
TEST_F(Engine, RootedNamesWithAnEmptyDestination)
{
    std::string unique = "tk_rooted_" + std::to_string(GetCurrentProcessId());
    std::string archive = dir / "rooted.zip";
    WriteFileBytes(archive, StoredZip({{"\\" + unique + "_a.txt", "a"}, {"/" + unique + "_b.txt", "b"}}));
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(dest.c_str()));
    UnzipOptions options = Options(archive, "");
    ASSERT_EQ(ExtractArchive(&options), 1);
    SetCurrentDirectoryA(previous);
    for (const char *suffix : {"_a.txt", "_b.txt"}) {
        std::string atRoot = dest.substr(0, 3) + unique + suffix;  // the root of the destination's drive
        bool leaked = Exists(atRoot);
        DeleteFileA(atRoot.c_str());
        EXPECT_FALSE(leaked) << "written at the root: " << atRoot;
    }
    EXPECT_EQ(options.result, 0);
    EXPECT_EQ(ReadFileBytes(dest + "\\" + unique + "_a.txt"), "a");
    EXPECT_EQ(ReadFileBytes(dest + "\\" + unique + "_b.txt"), "b");
    EXPECT_TRUE(Boxes().Take().empty());
}

// An entry the engine refuses leaves an existing file of its name as it was.
TEST_F(Engine, RefusedEntryLeavesAnExistingFileAlone)
{
    std::string archive = dir / "method.zip";
    WriteFileBytes(archive, StoredZip({{"keep.txt", "new content"}}, 14));
    WriteFileBytes(dest + "\\keep.txt", "precious");
    Boxes().Answer(IDOK);
    UnzipOptions options = Options(archive, dest.c_str());
    ASSERT_EQ(ExtractArchive(&options), 1);
    EXPECT_EQ(options.result, 2);
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "unknown compression");
    EXPECT_EQ(ReadFileBytes(dest + "\\keep.txt"), "precious");
}

// A message holds the whole text however long the path in it; a refused name says why.
TEST_F(Engine, MessagesCarryTheWholeName)
{
    std::string folder = dest;
    std::string stored;
    while (folder.size() + 40 < 220) {
        folder += "\\" + std::string(30, 'f');
        stored += std::string(30, 'f') + "/";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    }
    stored += std::string(250 - folder.size() - 1, 'n');
    std::string path = dest + "\\" + stored;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    ASSERT_EQ(path.size(), 250u);
    std::string archive = dir / "long.zip";
    WriteFileBytes(archive, StoredZip({{stored, "content"}}, 0, true));
    char crcText[64];
    wsprintfA(crcText, ": Bad CRC %08lx (should be 0badc0de)", static_cast<unsigned long>(Crc("content")));
    Boxes().Answer(IDOK);
    UnzipOptions options = Options(archive, dest.c_str());
    options.keepPaths = 1;
    options.reportBadCrc = 1;
    ExtractArchive(&options);
    EXPECT_EQ(options.result, 2);
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ZIP damaged: file " + path + crcText);
    EXPECT_FALSE(Exists(path));

    WriteFileBytes(archive, StoredZip({{"../evil.txt", "content"}}));
    Boxes().Answer(IDOK);
    options = Options(archive, dest.c_str());
    options.keepPaths = 1;
    ExtractArchive(&options);
    boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't create output file: " + dest + "\\..\\evil.txt\nThe stored name leads outside the "
                             "destination folder (a drive, a stream, a network path or \"..\").");
}
}  // namespace

// Run by tests/shellext/fs_condition.sh, which makes a 64 KiB tmpfs with one 4 KiB page free and
// names it to the test as a folder of drive C: (TK_FS_WINDOWS_FOLDER): once the disk fills, a
// write returns a short count, not the failure that a native /dev/full gives. The disk-full box
// names the file, and the partial file is removed.
TEST_F(Engine, FullDiskAShortWriteGivesTheDiskFullBoxAndRemovesThePartialFile)
{
    char full[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("TK_FS_WINDOWS_FOLDER", full, sizeof full);
    ASSERT_TRUE(length > 0 && length < sizeof full) << "run by fs_condition.sh";
    std::string archive = dir / "big.zip";
    // Two pages, written in one call: its short count is the only sign of the full disk, as no
    // later write of the entry fails.
    WriteFileBytes(archive, StoredZip({{"big.bin", std::string(8000, 'b')}}));
    Boxes().Answer(IDOK);
    UnzipOptions options = Options(archive, full);
    ASSERT_EQ(ExtractArchive(&options), 1);
    EXPECT_EQ(options.result, 2);
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error writing to " + std::string(full) + "\\big.bin.  Possible cause: disk full");
    EXPECT_FALSE(Exists(std::string(full) + "\\big.bin"))
        << "the partial file was left";
}

namespace {
// Hooks of the test's own, as the setup installs its: what prepare does, and what the engine
// asked of them.
enum HookMode { HOOK_DIRECT, HOOK_ELSEWHERE, HOOK_REFUSE };
struct HookLog {
    HookMode mode = HOOK_DIRECT;
    std::string elsewhere;  // HOOK_ELSEWHERE: the name to create instead
    std::vector<std::string> calls;
};
HookLog hookLog;

int TestPrepare(const char *path, char *createPath, unsigned createPathSize, PlatformCreateReason *reason)
{
    hookLog.calls.push_back(std::string("prepare ") + path);
    if (hookLog.mode == HOOK_REFUSE) {
        *reason = PLATFORM_CREATE_OUTSIDE;
        return 0;
    }
    if (hookLog.mode == HOOK_ELSEWHERE)
        lstrcpynA(createPath, hookLog.elsewhere.c_str(), createPathSize);
    return 1;
}

// Before the close: the file is open, written in full; left to finish.
int TestPlaceOpen(const char *path, const char *created, void *file)
{
    hookLog.calls.push_back(std::string("place ") + path + " " + created + " " +
                            std::to_string(GetFileSize(static_cast<HANDLE>(file), NULL)));
    return 0;
}

int TestFinish(const char *path, const char *created)
{
    hookLog.calls.push_back(std::string("finish ") + path + " " + created);
    return lstrcmpiA(path, created) == 0 || MoveFileExA(created, path, MOVEFILE_REPLACE_EXISTING);
}

void TestDiscard(const char *path, const char *created)
{
    hookLog.calls.push_back(std::string("discard ") + path + " " + (created ? created : "(nothing created)"));
    if (created)
        DeleteFileA(created);
}

const PlatformOutputHooks testHooks = {TestPrepare, TestPlaceOpen, TestFinish, TestDiscard};
}  // namespace

// The create call with and without the setup's hooks: without them an existing file is truncated
// and written; with them every file is created as new (an existing name fails and stays as it
// was), under the name prepare chooses, offered to place while open and whole, put in place by
// finish, and a damaged one discarded without being offered.
TEST_F(Engine, CreatesOutputFilesAsNewThroughTheSetupsHooks)
{
    std::string archive = dir / "h.zip";
    WriteFileBytes(archive, StoredZip({{"a.txt", "new"}}));
    std::string damaged = dir / "crc.zip";
    WriteFileBytes(damaged, StoredZip({{"a.txt", "new"}}, 0, true));
    std::string path = dest + "\\a.txt";
    std::string elsewhere = dest + "\\other.tmp";
    static const std::string old = "the old, longer content";
    const struct {
        const char *what;
        bool hooks;
        HookMode mode;
        bool existing;
        bool damagedArchive;
        std::string box;       // empty: none
        std::string content;   // of a.txt afterwards
        std::vector<std::string> calls;
    } cases[] = {
        {"no hooks over a file", false, HOOK_DIRECT, true, false, "", "new", {}},
        {"hooks, a fresh name", true, HOOK_DIRECT, false, false, "", "new",
         {"prepare " + path, "place " + path + " " + path + " 3", "finish " + path + " " + path}},
        {"hooks over a file", true, HOOK_DIRECT, true, false, "Can't create output file: " + path, old,
         {"prepare " + path, "discard " + path + " (nothing created)"}},
        {"hooks, another name", true, HOOK_ELSEWHERE, true, false, "", "new",
         {"prepare " + path, "place " + path + " " + elsewhere + " 3", "finish " + path + " " + elsewhere}},
        {"hooks refuse", true, HOOK_REFUSE, true, false,
         "Can't create output file: " + path + "\nThe stored name leads outside the destination folder (a drive, a "
         "stream, a network path or \"..\").", old, {"prepare " + path}},
        {"hooks, a damaged entry", true, HOOK_ELSEWHERE, true, true, "damaged", old,
         {"prepare " + path, "discard " + path + " " + elsewhere}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(path.c_str());
        if (c.existing) {
            ASSERT_TRUE(WriteFileBytes(path, old));
        }
        hookLog = HookLog();
        hookLog.mode = c.mode;
        hookLog.elsewhere = elsewhere;
        PlatformSetOutputHooks(c.hooks ? &testHooks : nullptr);
        if (!c.box.empty())
            Boxes().Answer(IDOK);
        UnzipOptions options = Options(c.damagedArchive ? damaged : archive, dest.c_str());
        options.reportBadCrc = 1;
        ASSERT_EQ(ExtractArchive(&options), 1);
        PlatformSetOutputHooks(nullptr);
        std::vector<RecordedBox> boxes = Boxes().Take();
        EXPECT_EQ(options.result, c.box.empty() ? 0 : 2);
        if (c.box == "damaged") {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.rfind("ZIP damaged: file " + path, 0), 0u) << boxes[0].text;
        } else if (!c.box.empty()) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.box);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(ReadFileBytes(path), c.content);
        EXPECT_EQ(hookLog.calls, c.calls);
        EXPECT_EQ(GetFileAttributesA(elsewhere.c_str()), INVALID_FILE_ATTRIBUTES) << "the other name is left";
    }
}
