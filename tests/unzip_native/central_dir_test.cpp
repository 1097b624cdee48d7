// The central-directory reader over truncated and lying records: each refusal is the one the engine
// gives at the archive's end, in the engine's own words, and nothing is read outside the file.
#include <stdlib.h>
#include <string.h>

#include <set>

#include <gtest/gtest.h>

#include "tests/unzip_native/engine_fixture.h"
#include "unzip/central_dir.h"

namespace {
struct Memory {
    const std::string *bytes;
    int reads = 0;
    int failAfter = -1;  // reads that succeed before every further read fails; -1: none fail
};

int32_t ReadMemory(void *context, uint64_t offset, void *buffer, uint32_t count)
{
    Memory &m = *static_cast<Memory *>(context);
    if (m.failAfter >= 0 && m.reads >= m.failAfter)
        return -1;
    ++m.reads;
    // A read beyond the file is the reader's fault: the caller's routine would fail it.
    EXPECT_LE(offset, m.bytes->size()) << "read at " << offset;
    if (offset >= m.bytes->size())
        return 0;
    size_t piece = std::min<size_t>(count, m.bytes->size() - offset);
    memcpy(buffer, m.bytes->data() + offset, piece);
    return static_cast<int32_t>(piece);
}

struct Seen {
    std::string name;
    std::string leaf;
    int isFolder;
    uint32_t uncompressedSize;
};

int Collect(void *context, const CentralDirEntry *entry)
{
    auto &seen = *static_cast<std::vector<Seen> *>(context);
    EXPECT_EQ(entry->index, seen.size());
    EXPECT_EQ(strlen(entry->name), entry->nameLength) << entry->name;
    EXPECT_TRUE(entry->leaf >= entry->name && entry->leaf <= entry->name + entry->nameLength);
    seen.push_back({entry->name, entry->leaf, entry->isFolder, entry->uncompressedSize});
    return 1;
}

CentralDirInfo Read(const std::string &bytes, std::vector<Seen> *seen = nullptr, int failAfter = -1)
{
    Memory memory{&bytes, 0, failAfter};
    CentralDirInfo info;
    std::vector<Seen> local;
    int ok = ReadCentralDirectory(ReadMemory, &memory, bytes.size(), Collect, seen ? seen : &local, &info);
    EXPECT_EQ(ok, info.status == CENTRAL_DIR_OK);
    return info;
}

void Set16(std::string &bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void Set32(std::string &bytes, size_t at, uint32_t value)
{
    Set16(bytes, at, value & 0xFFFF);
    Set16(bytes, at + 2, value >> 16);
}

uint32_t Get32At(const std::string &bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Three entries and a folder entry; the end record is the last 22 bytes (no comment).
std::vector<ZipEntry> Entries()
{
    return {StoredEntry("readme.txt", "read me\n"), StoredEntry("docs/", ""),
            DeflatedEntry("docs/guide.txt", std::string(5000, 'g')), StoredEntry("/TARVIK32.EX_", "main")};
}

std::string Archive()
{
    return BuildZip(Entries());
}

size_t EndAt(const std::string &zip)
{
    return zip.size() - 22;
}

size_t FirstCentralAt(const std::string &zip)
{
    return Get32At(zip, EndAt(zip) + 16);
}

// A central record of its own, for directories built here: stored, no extra, no comment.
std::string CentralRecord(const std::string &name, uint32_t size)
{
    ZipEntry e = StoredEntry(name, std::string(size, 'x'));
    std::string zip = BuildZip({e});
    size_t at = FirstCentralAt(zip);
    return zip.substr(at, EndAt(zip) - at);
}

std::string EndRecord(uint32_t count, uint32_t directorySize, uint32_t directoryOffset, uint16_t disk = 0)
{
    std::string end("PK\5\6", 4);
    end += std::string(18, '\0');
    Set16(end, 4, disk);
    Set16(end, 8, count & 0xFFFF);
    Set16(end, 10, count & 0xFFFF);
    Set32(end, 12, directorySize);
    Set32(end, 16, directoryOffset);
    return end;
}

TEST(CentralDir, ReadsNamesLeavesFoldersAndSizes)
{
    std::vector<Seen> seen;
    CentralDirInfo info = Read(Archive(), &seen);
    ASSERT_EQ(info.status, CENTRAL_DIR_OK);
    EXPECT_EQ(info.listed, 4u);
    EXPECT_EQ(info.found, 4u);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].name, "readme.txt");
    EXPECT_EQ(seen[0].leaf, "readme.txt");
    EXPECT_EQ(seen[0].uncompressedSize, 8u);
    EXPECT_EQ(seen[1].isFolder, 1);
    EXPECT_EQ(seen[2].leaf, "guide.txt");
    EXPECT_EQ(seen[2].uncompressedSize, 5000u);
    EXPECT_EQ(seen[2].isFolder, 0);
    EXPECT_EQ(seen[3].leaf, "TARVIK32.EX_");  // a leading separator is no folder part
    EXPECT_EQ(info.directoryOffset, FirstCentralAt(Archive()));
}

// What the engine ignores does not matter here either: a comment, bytes in front of the archive
// (which move the directory from its recorded start), and an end record inside the comment.
TEST(CentralDir, AcceptsCommentsAndLeadingBytes)
{
    static const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"a comment", BuildZip(Entries(), "made for the tests")},
        {"the longest comment", BuildZip(Entries(), std::string(65535, 'c'))},
        {"an end record's bytes inside the comment",
         BuildZip(Entries(), std::string("PK\5\6", 4) + std::string(30, '\0'))},
        {"bytes in front", std::string(1000, 'z') + Archive()},
        {"bytes behind", Archive() + std::string(100, 'z')},
    };
    for (const auto &c : cases) {
        std::vector<Seen> seen;
        CentralDirInfo info = Read(c.bytes, &seen);
        EXPECT_EQ(info.status, CENTRAL_DIR_OK) << c.what;
        EXPECT_EQ(seen.size(), 4u) << c.what;
    }
}

// A file cut at any length no longer holds an end record whose comment fits: refused as having none.
TEST(CentralDir, TruncatedAtEveryLength)
{
    std::string whole = BuildZip(Entries(), "comment");
    for (size_t length = 0; length < whole.size(); ++length) {
        CentralDirInfo info = Read(whole.substr(0, length));
        EXPECT_EQ(info.status, CENTRAL_DIR_NO_END) << "cut at " << length;
    }
}

// End records and central records that lie, each with the refusal it must give.
TEST(CentralDir, LyingRecords)
{
    const std::string zip = Archive();
    const size_t end = EndAt(zip);
    const size_t first = FirstCentralAt(zip);
    const uint32_t directorySize = static_cast<uint32_t>(end - first);
    struct Case {
        const char *what;
        std::function<void(std::string &)> change;
        CentralDirStatus status;
        uint32_t listed;
        uint32_t found;
    };
    const Case cases[] = {
        {"count one too high", [&](std::string &b) { Set16(b, end + 10, 5); }, CENTRAL_DIR_COUNT, 5, 4},
        {"count one too low", [&](std::string &b) { Set16(b, end + 10, 3); }, CENTRAL_DIR_COUNT, 3, 4},
        {"count 70,000 in 16 bits", [&](std::string &b) { Set16(b, end + 10, 70000 & 0xFFFF); },
         CENTRAL_DIR_COUNT, 70000 & 0xFFFF, 4},
        {"count of all ones", [&](std::string &b) { Set16(b, end + 10, 0xFFFF); }, CENTRAL_DIR_ZIP64, 0xFFFF, 4},
        {"this disk all ones", [&](std::string &b) { Set16(b, end + 4, 0xFFFF); }, CENTRAL_DIR_ZIP64, 0, 0},
        {"directory's disk all ones", [&](std::string &b) { Set16(b, end + 6, 0xFFFF); }, CENTRAL_DIR_ZIP64, 0, 0},
        {"disk 1 of a split archive", [&](std::string &b) { Set16(b, end + 4, 1); }, CENTRAL_DIR_SPLIT, 0, 0},
        {"directory on disk 2", [&](std::string &b) { Set16(b, end + 6, 2); }, CENTRAL_DIR_SPLIT, 0, 0},
        {"directory size of all ones", [&](std::string &b) { Set32(b, end + 12, 0xFFFFFFFF); },
         CENTRAL_DIR_ZIP64, 4, 0},
        {"directory start of all ones", [&](std::string &b) { Set32(b, end + 16, 0xFFFFFFFF); },
         CENTRAL_DIR_ZIP64, 4, 0},
        {"directory larger than the file before it",
         [&](std::string &b) { Set32(b, end + 12, static_cast<uint32_t>(end + 1)); }, CENTRAL_DIR_DAMAGED, 4, 0},
        {"directory one byte short", [&](std::string &b) { Set32(b, end + 12, directorySize - 1); },
         CENTRAL_DIR_DAMAGED, 4, 0},
        {"directory one byte long", [&](std::string &b) { Set32(b, end + 12, directorySize + 1); },
         CENTRAL_DIR_DAMAGED, 4, 0},
        {"directory of 0 bytes behind the entries", [&](std::string &b) { Set32(b, end + 12, 0); },
         CENTRAL_DIR_DAMAGED, 4, 0},
        {"a recorded start that lies", [&](std::string &b) { Set32(b, end + 16, 7); }, CENTRAL_DIR_OK, 4, 4},
        {"first record's signature damaged", [&](std::string &b) { b[first + 3] = 9; }, CENTRAL_DIR_DAMAGED, 4, 0},
        {"first name running past the directory",
         [&](std::string &b) { Set16(b, first + 28, directorySize); }, CENTRAL_DIR_DAMAGED, 4, 0},
        {"first extra field running past the directory",
         [&](std::string &b) { Set16(b, first + 30, 0xFFFF); }, CENTRAL_DIR_DAMAGED, 4, 0},
        {"first comment running past the directory",
         [&](std::string &b) { Set16(b, first + 32, 0xFFFF); }, CENTRAL_DIR_DAMAGED, 4, 0},
        {"a size of all ones without a ZIP64 record",
         [&](std::string &b) { Set32(b, first + 24, 0xFFFFFFFF); }, CENTRAL_DIR_OK, 4, 4},
    };
    for (const Case &c : cases) {
        std::string bytes = zip;
        c.change(bytes);
        CentralDirInfo info = Read(bytes);
        EXPECT_EQ(info.status, c.status) << c.what;
        if (c.listed || c.found) {
            EXPECT_EQ(info.listed, c.listed) << c.what;
            EXPECT_EQ(info.found, c.found) << c.what;
        }
    }
}

// ZIP64 shown by its own records: the locator in front of the end record, and an entry whose size
// lives in a ZIP64 extra record.
TEST(CentralDir, Zip64Records)
{
    std::string zip = Archive();
    size_t end = EndAt(zip);
    std::string locator = std::string("PK\6\7", 4) + std::string(16, '\0');
    std::string withLocator = zip.substr(0, end) + locator + zip.substr(end);
    // The locator sits inside the recorded directory size: the directory still ends at the end record.
    Set32(withLocator, end + 20 + 12, Get32At(zip, end + 12) + 20);
    EXPECT_EQ(Read(withLocator).status, CENTRAL_DIR_ZIP64);

    std::string record = CentralRecord("big.bin", 3);
    Set32(record, 20, 0xFFFFFFFF);
    std::string extra = std::string("\1\0\20\0", 4) + std::string(16, '\0');
    Set16(record, 30, static_cast<uint32_t>(extra.size()));
    record.insert(46 + 7, extra);
    std::string bytes = record + EndRecord(1, static_cast<uint32_t>(record.size()), 0);
    EXPECT_EQ(Read(bytes).status, CENTRAL_DIR_ZIP64);
}

// More records than the 16-bit count can say: refused, all of them counted.
TEST(CentralDir, MoreThan65535Records)
{
    std::string one = CentralRecord("f", 0);
    std::string directory;
    const uint32_t records = 65537;
    directory.reserve(one.size() * records);
    for (uint32_t i = 0; i < records; ++i)
        directory += one;
    std::string bytes = directory + EndRecord(records, static_cast<uint32_t>(directory.size()), 0);
    CentralDirInfo info = Read(bytes);
    EXPECT_EQ(info.status, CENTRAL_DIR_COUNT);
    EXPECT_EQ(info.listed, 1u);
    EXPECT_EQ(info.found, records);

    // 65,535 records with their count are an archive like any other.
    directory.resize(one.size() * 65535);
    bytes = directory + EndRecord(65535, static_cast<uint32_t>(directory.size()), 0);
    EXPECT_EQ(Read(bytes).status, CENTRAL_DIR_OK);
}

TEST(CentralDir, ReadErrorsAndShortFiles)
{
    std::string zip = Archive();
    for (int failAfter = 0; failAfter < 4; ++failAfter) {
        CentralDirInfo info = Read(zip, nullptr, failAfter);
        // Two reads at most: the tail holds the whole of this small archive.
        if (failAfter < 1)
            EXPECT_EQ(info.status, CENTRAL_DIR_READ_ERROR) << failAfter;
        else
            EXPECT_EQ(info.status, CENTRAL_DIR_OK) << failAfter;
    }
    // A file that claims more bytes than it gives (it shrank): a read error, not a wrong answer.
    Memory memory{&zip, 0, -1};
    CentralDirInfo info;
    std::string shorter = zip.substr(0, zip.size() - 5);
    memory.bytes = &shorter;
    EXPECT_EQ(ReadCentralDirectory(ReadMemory, &memory, zip.size(), nullptr, nullptr, &info), 0);
    EXPECT_EQ(info.status, CENTRAL_DIR_READ_ERROR);
    EXPECT_EQ(Read(std::string()).status, CENTRAL_DIR_NO_END);
    EXPECT_EQ(Read(std::string(5000, '\0')).status, CENTRAL_DIR_NO_END);
    EXPECT_EQ(Read(std::string(100000, '\0')).status, CENTRAL_DIR_NO_END);
}

TEST(CentralDir, VisitorStopsTheWalk)
{
    std::string zip = Archive();
    Memory memory{&zip, 0, -1};
    CentralDirInfo info;
    int calls = 0;
    auto stopAtSecond = [](void *context, const CentralDirEntry *) { return ++*static_cast<int *>(context) < 2 ? 1 : 0; };
    EXPECT_EQ(ReadCentralDirectory(ReadMemory, &memory, zip.size(), stopAtSecond, &calls, &info), 0);
    EXPECT_EQ(info.status, CENTRAL_DIR_STOPPED);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(CentralDirMessage(CENTRAL_DIR_STOPPED), 0u);
}

// The refusal's text is the engine's own: the engine's run over the same file shows the same box.
TEST(CentralDir, RefusalTextsAreTheEngines)
{
    const std::string zip = Archive();
    const size_t end = EndAt(zip);
    struct Case {
        const char *what;
        std::function<void(std::string &)> change;
        CentralDirStatus status;
    };
    const Case cases[] = {
        {"count too high", [&](std::string &b) { Set16(b, end + 10, 6); }, CENTRAL_DIR_COUNT},
        {"split", [&](std::string &b) { Set16(b, end + 4, 1); }, CENTRAL_DIR_SPLIT},
        {"ZIP64 disk", [&](std::string &b) { Set16(b, end + 6, 0xFFFF); }, CENTRAL_DIR_ZIP64},
        {"ZIP64 count", [&](std::string &b) { Set16(b, end + 10, 0xFFFF); }, CENTRAL_DIR_ZIP64},
        {"no archive", [&](std::string &b) { b = std::string(300, 'n'); }, CENTRAL_DIR_NO_END},
    };
    ScratchDir root;
    std::string path = root / "setup.tk";
    for (const Case &c : cases) {
        std::string bytes = zip;
        c.change(bytes);
        WriteFile(path, bytes);
        CentralDirInfo info = Read(bytes);
        ASSERT_EQ(info.status, c.status) << c.what;
        char text[1024];
        FormatCentralDirRefusal(&info, path.c_str(), text, sizeof text);
        RunRecord run = RunEngine(Options(path, nullptr));
        ASSERT_EQ(run.boxes.size(), 1u) << c.what;
        EXPECT_EQ(text, run.boxes[0]) << c.what;
    }
    CentralDirInfo ok = Read(zip);
    char text[8] = "x";
    EXPECT_STREQ(FormatCentralDirRefusal(&ok, "a", text, sizeof text), "");
    CentralDirInfo count = Read(zip);
    count.status = CENTRAL_DIR_COUNT;
    count.listed = 9;
    EXPECT_STREQ(FormatCentralDirRefusal(&count, "a", text, sizeof text), "ZIP dam");  // cut to fit
}

// The archives of real producers read as they are, and their file entries' last components are the
// files unzip extracted; the producers' ZIP64 and split archives are refused as such.
TEST(CentralDir, ProducerArchives)
{
    const char *root = getenv("TK_ARCHIVES");
    ASSERT_TRUE(root) << "TK_ARCHIVES is not set (ctest sets it)";
    for (const char *name : {"zip_l6", "zip_stream", "zip_enc", "zip_comment", "py_stored", "py_stream", "7z_mx9"}) {
        std::vector<Seen> seen;
        CentralDirInfo info = Read(ReadFile(std::string(root) + "/archives/" + name + ".zip"), &seen);
        EXPECT_EQ(info.status, CENTRAL_DIR_OK) << name;
        std::multiset<std::string> leaves, files;
        for (const Seen &s : seen)
            if (!s.isFolder)
                leaves.insert(s.leaf);
        for (const std::string &file : ListFiles(std::string(root) + "/expected/" + name))
            files.insert(file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1));
        EXPECT_EQ(leaves, files) << name;
    }
    static const struct {
        const char *file;
        CentralDirStatus status;
    } damaged[] = {// Python marks ZIP64 in the local header only, where the engine refuses it before it
                   // writes the entry: its directory is a plain one.
                   {"zip64_py.zip", CENTRAL_DIR_OK}, {"zip64_zip.zip", CENTRAL_DIR_ZIP64},
                   {"split.zip", CENTRAL_DIR_SPLIT}, {"text_end.txt", CENTRAL_DIR_DAMAGED}};
    for (const auto &d : damaged)
        EXPECT_EQ(Read(ReadFile(std::string(root) + "/damaged/" + d.file)).status, d.status) << d.file;
}
}  // namespace
