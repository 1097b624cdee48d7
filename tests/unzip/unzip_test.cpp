// The engine inside the Win32 program under Wine: real files, real message boxes, and a window of
// the test's own that answers UM_SHOWNAME and UM_PROGRESS as the progress dialog does.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/window_messages.h"
#include "setup/setup_state.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/temp_dir.h"
#include "unzip/unzip.h"

namespace {
// What the stand-in for the progress dialog received, and what it replies.
struct OwnerLog {
    std::vector<std::string> names;
    std::vector<WPARAM> progress;
    int cancelAtName = -1;      // reply 1 to UM_PROGRESS from the report after this name on
    int cancelFlagAtName = -1;  // set cancelRequested (what PumpMessages returns) at this name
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

uint32_t Crc(const std::string &data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void Put(std::string &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
}

// A stored-only archive: local records and the end record (the engine does not need the
// central directory). badCrc replaces the CRC of every entry.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>> &entries, uint16_t method = 0,
                      bool badCrc = false)
{
    std::string out;
    for (const auto &entry : entries) {
        Put(out, 0x04034B50, 4);
        Put(out, 20, 2);
        Put(out, 0, 2);
        Put(out, method, 2);
        Put(out, 0x6000, 2);  // 12:00:00
        Put(out, 0x2CC1, 2);  // 1 June 2002
        Put(out, badCrc ? 0x0badc0de : Crc(entry.second), 4);
        Put(out, static_cast<uint32_t>(entry.second.size()), 4);
        Put(out, static_cast<uint32_t>(entry.second.size()), 4);
        Put(out, static_cast<uint32_t>(entry.first.size()), 2);
        Put(out, 0, 2);
        out += entry.first + entry.second;
    }
    Put(out, 0x06054B50, 4);
    out += std::string(18, '\0');
    return out;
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
    }
    void TearDown() override { DestroyWindow(owner); }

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

    HWND owner = nullptr;
    TempDir dir;
    std::string dest;
    std::string archivePath;
};

FILETIME LastWrite(const std::string &path)
{
    FILETIME time = {};
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return time;
}

// The producers' archives come out as unzip extracted them, with the entries' local times.
TEST_F(Engine, ProducerArchivesMatchUnzip)
{
    static const char *const archives[] = {"zip_l6", "zip_stream", "zip_enc", "7z_mx9", "py_stream"};
    for (const char *name : archives) {
        SCOPED_TRACE(name);
        std::string out = dest + "\\" + name;
        CreateDirectoryA(out.c_str(), nullptr);
        CreateDirectoryA((out + "\\docs").c_str(), nullptr);
        CreateDirectoryA((out + "\\docs\\deep").c_str(), nullptr);
        UnzipOptions options = Options(ArchivesRoot() + "archives\\" + name + ".zip", out.c_str());
        options.keepPaths = 1;
        options.reportBadCrc = 1;
        options.hasPassword = 1;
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
            FILETIME written = LastWrite(out + "\\" + local);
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
    FILETIME written = LastWrite(dest + "\\empty.txt");
    EXPECT_EQ(CompareFileTime(&written, &utc), 0);
}

// The engine's boxes: owned by the owner window, no caption of their own ("Error" under Wine),
// the error icon and a single OK button.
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
        Boxes().Answer(IDOK);
        UnzipOptions options = Options(c.archive, dest.c_str());
        options.reportBadCrc = c.reportBadCrc;
        ASSERT_EQ(ExtractArchive(&options), 1);
        EXPECT_EQ(options.result, 2);
        std::vector<RecordedBox> boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].owner, owner);
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
        EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
        // The archive is closed again: it can be deleted.
        EXPECT_TRUE(DeleteFileA(c.archive.c_str())) << GetLastError();
    }
    EXPECT_EQ(GetFileAttributesA((dest + "\\crc.txt").c_str()), INVALID_FILE_ATTRIBUTES) << "a damaged file is removed";
    EXPECT_EQ(GetFileAttributesA((dest + "\\packed.bin").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((dest + "\\cut.txt").c_str()), INVALID_FILE_ATTRIBUTES);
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
        EXPECT_EQ(GetFileAttributesA((dest + "\\second.bin").c_str()), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_TRUE(Boxes().Take().empty());
    setupState.cancelRequested = 0;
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
    EXPECT_EQ(GetFileAttributesA((dest + "\\later.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}
}  // namespace
