// Damaged and hostile archives: every outcome is success or one message with result 2, with no
// file left open and no half-written file left behind.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include <gtest/gtest.h>

#include "tests/unzip_native/engine_fixture.h"

namespace {
// The engine writes the whole output path with backslashes, destDir included.
std::string Backslashed(std::string path)
{
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string Pattern(size_t size, unsigned seed)
{
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = static_cast<char>(seed >> 16);
    }
    return out;
}

struct Fixture {
    ScratchDir root;
    std::string archive = root / "test.zip";
    std::string dest = root / "out";
    Fixture() { mkdir(dest.c_str(), 0700); }
    RunRecord Run(const std::string &bytes, uint16_t reportBadCrc = 0, int keepPaths = 0)
    {
        WriteFile(archive, bytes);
        UnzipOptions options = Options(archive, dest.c_str());
        options.reportBadCrc = reportBadCrc;
        options.keepPaths = keepPaths;
        return RunEngine(options);
    }
};

// Truncated at every offset: the read-error message, and only whole entries remain.
TEST(BadInput, TruncatedAtEveryOffset)
{
    ZipEntry streamed = DeflatedEntry("two.txt", std::string(3000, 'x') + "tail");
    streamed.flags = 8;
    streamed.descriptor = std::string("PK\7\10", 4);
    for (uint32_t v : {streamed.crc, streamed.compressedSize, streamed.uncompressedSize})
        for (int i = 0; i < 4; ++i)
            streamed.descriptor += static_cast<char>(v >> (8 * i));
    std::vector<ZipEntry> entries = {StoredEntry("one.txt", "first entry\n"), streamed,
                                     DeflatedEntry("three.bin", Pattern(700, 3)), StoredEntry("empty", "")};
    std::string whole = BuildZip(entries);
    std::map<std::string, std::string> contents = {{"one.txt", "first entry\n"},
                                                   {"two.txt", std::string(3000, 'x') + "tail"},
                                                   {"three.bin", Pattern(700, 3)}, {"empty", ""}};
    Fixture f;
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        RemoveTree(f.dest);
        mkdir(f.dest.c_str(), 0700);
        RunRecord run = f.Run(whole.substr(0, length), 1);
        ExpectCleanOutcome(run);
        ASSERT_EQ(run.result, 2);
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0], "Error reading " + f.archive + ".  Possible cause: bad disk");
        for (const std::string &file : ListFiles(f.dest))
            EXPECT_TRUE(ReadFile(f.dest + "/" + file) == contents[file]) << "partial file left: " << file;
    }
    RunRecord run = f.Run(whole, 1);
    ExpectCleanOutcome(run);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(ListFiles(f.dest).size(), 4u);
}

// Bytes that are no record, in front of and between records, are scanned over.
TEST(BadInput, GarbageBeforeAndBetweenRecords)
{
    ZipEntry a = StoredEntry("a.txt", "alpha");
    ZipEntry b = DeflatedEntry("b.txt", std::string(5000, 'b'));
    // The 12-byte data descriptor without its signature: the scan starts right after the data.
    ZipEntry c = DeflatedEntry("c.txt", "gamma gamma gamma");
    c.flags = 8;
    for (uint32_t v : {c.crc, c.compressedSize, c.uncompressedSize})
        for (int i = 0; i < 4; ++i)
            c.descriptor += static_cast<char>(v >> (8 * i));
    ZipEntry d = StoredEntry("d.txt", "delta");
    std::string central = BuildZip({a, b, c, d});
    std::string archive = "garbage!!!!" + LocalRecord(a) + "xyz" + LocalRecord(b) + std::string(40, 'P')
                          + LocalRecord(c) + LocalRecord(d) + "\1\2\3"
                          + central.substr(LocalRecord(a).size() + LocalRecord(b).size() + LocalRecord(c).size()
                                           + LocalRecord(d).size());
    Fixture f;
    RunRecord run = f.Run(archive, 1);
    ExpectCleanOutcome(run);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(ReadFile(f.dest + "/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(f.dest + "/b.txt"), std::string(5000, 'b'));
    EXPECT_EQ(ReadFile(f.dest + "/c.txt"), "gamma gamma gamma");
    EXPECT_EQ(ReadFile(f.dest + "/d.txt"), "delta");

    RunRecord none = f.Run(std::string(300, 'z'));
    ExpectCleanOutcome(none);
    ASSERT_EQ(none.boxes.size(), 1u);
    EXPECT_EQ(none.boxes[0], "Invalid Zipfile Header");
}

// Sizes and lengths that lie: each case ends as it must, cleanly, and nothing lands outside.
TEST(BadInput, WrongSizesAndLengths)
{
    // What a case ends with: success, or result 2 and one message.
    enum Outcome { kSuccess, kBadCrc, kReadError, kCountOneOfTwo, kWrongPassword };
    struct Case {
        const char *what;
        void (*damage)(ZipEntry &);
        Outcome stored, deflated;
    };
    static const Case cases[] = {
        {"compressed size 0", [](ZipEntry &e) { e.compressedSize = 0; }, kBadCrc, kBadCrc},
        {"compressed size 1", [](ZipEntry &e) { e.compressedSize = 1; }, kBadCrc, kBadCrc},
        {"compressed size short by one", [](ZipEntry &e) { e.compressedSize -= 1; }, kBadCrc, kBadCrc},
        // The stream ends where it should; the walk, one byte into the next record, loses it.
        {"compressed size long by one", [](ZipEntry &e) { e.compressedSize += 1; }, kBadCrc, kCountOneOfTwo},
        {"compressed size 0x7FFFFFFF", [](ZipEntry &e) { e.compressedSize = 0x7FFFFFFF; }, kReadError, kReadError},
        {"compressed size 0x80000000", [](ZipEntry &e) { e.compressedSize = 0x80000000u; }, kReadError, kReadError},
        {"compressed size 0xFFFFFFE0", [](ZipEntry &e) { e.compressedSize = 0xFFFFFFE0u; }, kReadError, kReadError},
        {"compressed size 0xFFFFFFFF", [](ZipEntry &e) { e.compressedSize = 0xFFFFFFFFu; }, kReadError, kReadError},
        // Only the test for an empty entry reads it: the data is there and extracts.
        {"uncompressed size 0", [](ZipEntry &e) { e.uncompressedSize = 0; }, kSuccess, kSuccess},
        {"encrypted, size below the header", [](ZipEntry &e) { e.flags |= 1; e.compressedSize = 5; }, kWrongPassword,
         kWrongPassword},
        // The next local header is taken for the descriptor: its signature as the CRC.
        {"descriptor flag without descriptor", [](ZipEntry &e) { e.flags |= 8; }, kBadCrc, kBadCrc},
        {"descriptor flag, size 0", [](ZipEntry &e) { e.flags |= 8; e.compressedSize = 0; }, kBadCrc, kBadCrc},
    };
    for (const Case &c : cases) {
        for (uint16_t method : {0, 8}) {
            for (int skipEmpty : {0, 1}) {
                SCOPED_TRACE(std::string(c.what) + (method ? ", deflated" : ", stored") + (skipEmpty ? ", skipEmpty" : ""));
                ZipEntry e = method ? DeflatedEntry("x.txt", Pattern(2000, 7) + std::string(5000, 'q'))
                                    : StoredEntry("x.txt", Pattern(2000, 7));
                c.damage(e);
                Fixture f;
                WriteFile(f.archive, BuildZip({e, StoredEntry("y.txt", "why")}));
                UnzipOptions options = Options(f.archive, f.dest.c_str());
                options.skipEmpty = skipEmpty;
                options.reportBadCrc = 1;
                options.hasPassword = 1;
                options.password = "pw";
                RunRecord run = RunEngine(options);
                ExpectCleanOutcome(run);
                Outcome expected = method ? c.deflated : c.stored;
                EXPECT_EQ(run.result, expected == kSuccess ? 0 : 2);
                if (expected == kSuccess) {
                    EXPECT_TRUE(run.boxes.empty()) << run.boxes[0];
                    EXPECT_EQ(ReadFile(f.dest + "/y.txt"), "why");
                } else {
                    ASSERT_EQ(run.boxes.size(), 1u);
                    const std::string &box = run.boxes[0];
                    if (expected == kBadCrc)
                        EXPECT_EQ(box.rfind("ZIP damaged: file " + Backslashed(f.dest) + "\\x.txt: Bad CRC ", 0), 0u) << box;
                    else if (expected == kReadError)
                        EXPECT_EQ(box, "Error reading " + f.archive + ".  Possible cause: bad disk");
                    else if (expected == kCountOneOfTwo)
                        EXPECT_EQ(box, "ZIP damaged: " + f.archive + ": entries listed in its directory: 2, found in the archive: 1");
                    else
                        EXPECT_EQ(box, "INCORRECT PASSWORD");
                }
                std::vector<std::string> left = ListFiles(f.root.Path());
                for (const std::string &file : left)
                    EXPECT_TRUE(file == "test.zip" || file.rfind("out/", 0) == 0) << file;
            }
        }
    }
    // Lengths of names and extra fields.
    struct NameCase {
        uint16_t nameLength;
        const char *message;  // after the archive path's place: see below
    };
    static const NameCase nameCases[] = {
        {0, "create"},   // the empty name names no file
        {1, "count"},    // the rest of the name is taken as data: the walk loses the next record
        {200, "read"},   // the name runs over the end of the file
        {0xFFFF, "read"},
    };
    for (const NameCase &c : nameCases) {
        SCOPED_TRACE("name length " + std::to_string(c.nameLength));
        ZipEntry e = StoredEntry("name.txt", "data");
        std::string local = LocalRecord(e);
        local[26] = static_cast<char>(c.nameLength & 0xFF);
        local[27] = static_cast<char>(c.nameLength >> 8);
        Fixture f;
        RunRecord run = f.Run(local + BuildZip({StoredEntry("z.txt", "zed")}));
        ExpectCleanOutcome(run);
        EXPECT_EQ(run.result, 2);
        ASSERT_EQ(run.boxes.size(), 1u);
        std::string expected = !strcmp(c.message, "create") ? "Can't create output file: " + Backslashed(f.dest) + "\\"
                               : !strcmp(c.message, "count")
                                   ? "ZIP damaged: " + f.archive + ": entries listed in its directory: 1, found in the archive: 2"
                                   : "Error reading " + f.archive + ".  Possible cause: bad disk";
        EXPECT_EQ(run.boxes[0], expected);
    }
}

// Names and paths that do not fit the 260-character buffers are refused, never shortened.
TEST(BadInput, NamesLongerThanTheBuffers)
{
    Fixture f;
    std::string longName(300, 'n');
    RunRecord run = f.Run(BuildZip({StoredEntry("ok.txt", "fine"), StoredEntry(longName, "data")}));
    ExpectCleanOutcome(run);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].rfind("Can't create output file: " + std::string(50, 'n'), 0), 0u) << run.boxes[0];
    EXPECT_EQ(ListFiles(f.dest), std::vector<std::string>{"ok.txt"});

    // A 259-character stored name fits the name buffer but not destDir in front of it.
    std::string fitting(259, 'm');
    RunRecord path = f.Run(BuildZip({StoredEntry(fitting, "data")}));
    ExpectCleanOutcome(path);
    ASSERT_EQ(path.boxes.size(), 1u);
    EXPECT_EQ(path.boxes[0].rfind("Can't create output file: " + Backslashed(f.dest) + "\\mmm", 0), 0u) << path.boxes[0];
    EXPECT_EQ(ListFiles(f.dest), std::vector<std::string>{"ok.txt"});

    // A long name that is a folder entry is still a folder entry; one in a test run fails too.
    RunRecord folder = f.Run(BuildZip({StoredEntry(longName + "/", "")}));
    EXPECT_EQ(folder.result, 0);
    WriteFile(f.archive, BuildZip({StoredEntry(longName, "data")}));
    RunRecord test = RunEngine(Options(f.archive, nullptr));
    ExpectCleanOutcome(test);
    EXPECT_EQ(test.result, 2);

    // A long name in the central directory alone is only passed over.
    ZipEntry shortLocal = StoredEntry("short.txt", "s");
    std::string local = LocalRecord(shortLocal);
    ZipEntry longCentral = shortLocal;
    longCentral.name = longName;
    std::string zip = BuildZip({longCentral});
    RunRecord central = f.Run(local + zip.substr(LocalRecord(longCentral).size()));
    ExpectCleanOutcome(central);
    EXPECT_EQ(central.result, 0);
    EXPECT_EQ(ReadFile(f.dest + "/short.txt"), "s");

    // With a selection, a name too long for any node matches none of them.
    WriteFile(f.archive, BuildZip({StoredEntry(longName, "data"), StoredEntry("sel.txt", "picked")}));
    UnzipOptions options = Options(f.archive, f.dest.c_str());
    SelectionNode node = {nullptr, "SEL.TXT"};
    options.selection = &node;
    RunRecord selected = RunEngine(options);
    EXPECT_EQ(selected.result, 0);
    EXPECT_EQ(ReadFile(f.dest + "/sel.txt"), "picked");
}

// Invalid Deflate data has no message of its own; the CRC comparison reports it when asked to.
TEST(BadInput, InvalidDeflateData)
{
    std::string content = Pattern(50000, 11);
    std::string good = Deflate(content);
    struct Case {
        const char *what;
        std::string data;
    };
    const Case cases[] = {
        {"block type 3", std::string("\x07\x00", 2)},
        {"stored block length not matching its complement", std::string("\x01\x05\x00\x00\x00hello", 10)},
        {"ends before the final block", good.substr(0, good.size() / 2)},
        {"no data at all", ""},
        {"dynamic block with too many length codes", std::string("\xFD\xFF\xFF", 3)},
        {"corrupted middle", good.substr(0, 100) + std::string(200, '\xA5') + good.substr(300)},
    };
    for (const Case &c : cases) {
        for (uint16_t report : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (report ? ", reported" : ", not reported"));
            ZipEntry e = DeflatedEntry("bad.bin", content);
            e.payload = c.data;
            e.compressedSize = static_cast<uint32_t>(c.data.size());
            Fixture f;
            RunRecord run = f.Run(BuildZip({e, StoredEntry("after.txt", "after")}), report);
            ExpectCleanOutcome(run);
            if (report) {
                ASSERT_EQ(run.result, 2);
                EXPECT_EQ(run.boxes[0].rfind("ZIP damaged: file " + Backslashed(f.dest) + "\\bad.bin: Bad CRC ", 0), 0u) << run.boxes[0];
                EXPECT_FALSE(Exists(f.dest + "/bad.bin")) << "the damaged file is removed";
                EXPECT_FALSE(Exists(f.dest + "/after.txt"));
            } else {
                EXPECT_EQ(run.result, 0);
                EXPECT_EQ(ReadFile(f.dest + "/after.txt"), "after");
            }
        }
    }
}

TEST(BadInput, DamagedCrc)
{
    ZipEntry e = StoredEntry("crc.txt", "some content");
    uint32_t actual = e.crc;
    e.crc = 0x0badc0de;
    char actualHex[9];
    snprintf(actualHex, sizeof actualHex, "%08x", actual);
    Fixture f;
    RunRecord quiet = f.Run(BuildZip({e}), 0);
    ExpectCleanOutcome(quiet);
    EXPECT_EQ(quiet.result, 0);
    EXPECT_EQ(ReadFile(f.dest + "/crc.txt"), "some content");
    // Only exactly 1 reports.
    RunRecord two = f.Run(BuildZip({e}), 2);
    EXPECT_EQ(two.result, 0);
    RunRecord loud = f.Run(BuildZip({e}), 1);
    ExpectCleanOutcome(loud);
    ASSERT_EQ(loud.boxes.size(), 1u);
    EXPECT_EQ(loud.boxes[0], "ZIP damaged: file " + Backslashed(f.dest) + "\\crc.txt: Bad CRC " + actualHex + " (should be 0badc0de)");
    EXPECT_FALSE(Exists(f.dest + "/crc.txt")) << "a damaged file goes as a half-written one does";
    // A test run names the stored name.
    e.name = "docs/crc.txt";
    WriteFile(f.archive, BuildZip({e}));
    UnzipOptions options = Options(f.archive, nullptr);
    options.reportBadCrc = 1;
    RunRecord test = RunEngine(options);
    ASSERT_EQ(test.boxes.size(), 1u);
    EXPECT_EQ(test.boxes[0], std::string("ZIP damaged: file docs/crc.txt: Bad CRC ") + actualHex + " (should be 0badc0de)");
}

// About one wrong password in 256 passes the one-byte check: the entry decrypts to noise, which only
// the CRC comparison catches. Reported, the noise is removed; not reported, it stays (as designed).
TEST(BadInput, WrongPasswordThatPassesTheCheck)
{
    std::string content = "the real content of the encrypted entry";
    ZipEntry e = StoredEntry("noise.txt", content);
    e.flags = 1;
    e.payload = Encrypt(content, "right", static_cast<unsigned char>(e.crc >> 24));
    e.compressedSize = static_cast<uint32_t>(e.payload.size());
    Fixture f;
    WriteFile(f.archive, BuildZip({e}));
    // The first wrong password that passes: the archive and the candidates are fixed, so is the find.
    std::string wrong;
    for (int i = 0; i < 4096 && wrong.empty(); ++i) {
        std::string candidate = "wrong" + std::to_string(i);
        UnzipOptions options = Options(f.archive, nullptr);
        options.hasPassword = 1;
        options.password = candidate.c_str();
        if (RunEngine(options).result == 0)
            wrong = candidate;
    }
    ASSERT_FALSE(wrong.empty());
    UnzipOptions options = Options(f.archive, f.dest.c_str());
    options.hasPassword = 1;
    options.password = wrong.c_str();
    options.reportBadCrc = 1;
    RunRecord reported = RunEngine(options);
    ExpectCleanOutcome(reported);
    ASSERT_EQ(reported.boxes.size(), 1u);
    EXPECT_EQ(reported.boxes[0].rfind("ZIP damaged: file " + Backslashed(f.dest) + "\\noise.txt: Bad CRC ", 0), 0u)
        << reported.boxes[0];
    EXPECT_TRUE(ListFiles(f.dest).empty()) << "the noise stays installed";
    options.reportBadCrc = 0;
    RunRecord quiet = RunEngine(options);
    EXPECT_EQ(quiet.result, 0);
    EXPECT_EQ(ReadFile(f.dest + "/noise.txt").size(), content.size());
    EXPECT_NE(ReadFile(f.dest + "/noise.txt"), content);
}

// A kept path may not leave destDir; without keepPaths only the last component counts anyway. A
// refusal names its reason (1070): any failed creation would begin as it does, and natively
// "..." and ". ." are plain folder names whose creation fails for want of the folder.
TEST(BadInput, KeptPathsStayBelowDestDir)
{
    const std::string reason = "\nThe stored name leads outside the destination folder (a drive, a stream, a network "
                               "path or \"..\").";
    struct Case {
        const char *name;
        bool refused;
        const char *written;  // relative to destDir when accepted
    };
    static const Case cases[] = {
        {"../evil.txt", true, nullptr},
        {"sub/../../evil.txt", true, nullptr},
        {"sub/..\\..\\evil.txt", true, nullptr},
        {"C:/evil.txt", true, nullptr},
        {"C:evil.txt", true, nullptr},
        {"sub/file.txt:stream", true, nullptr},
        {"//server/share/evil.txt", true, nullptr},
        {"\\\\server\\share\\evil.txt", true, nullptr},
        {"sub/.../evil.txt", true, nullptr},
        {"sub/. ./evil.txt", true, nullptr},
        {"/sub/rooted.txt", false, "sub/rooted.txt"},
        {"sub/./dot.txt", false, "sub/dot.txt"},
        {"sub/..name.txt", false, "sub/..name.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        mkdir((f.dest + "/sub").c_str(), 0700);
        RunRecord run = f.Run(BuildZip({StoredEntry(c.name, "payload")}), 0, 1);
        ExpectCleanOutcome(run);
        std::vector<std::string> files = ListFiles(f.root.Path());
        if (c.refused) {
            ASSERT_EQ(run.boxes.size(), 1u);
            EXPECT_EQ(run.boxes[0].rfind("Can't create output file: ", 0), 0u) << run.boxes[0];
            ASSERT_GE(run.boxes[0].size(), reason.size());
            EXPECT_EQ(run.boxes[0].substr(run.boxes[0].size() - reason.size()), reason) << run.boxes[0];
            EXPECT_EQ(files, std::vector<std::string>{"test.zip"});
        } else {
            EXPECT_EQ(run.result, 0);
            EXPECT_EQ(ReadFile(f.dest + "/" + c.written), "payload");
        }
    }
    // Without keepPaths, a climbing name is written as its last component inside destDir.
    Fixture f;
    RunRecord flat = f.Run(BuildZip({StoredEntry("../../evil.txt", "payload")}), 0, 0);
    EXPECT_EQ(flat.result, 0);
    EXPECT_EQ(ReadFile(f.dest + "/evil.txt"), "payload");
}

TEST(BadInput, UnknownCompressionLeavesNoFile)
{
    for (uint16_t method : {1, 12, 14, 99}) {
        SCOPED_TRACE(method);
        ZipEntry e = StoredEntry("packed.bin", "xxxx");
        e.method = method;
        Fixture f;
        RunRecord run = f.Run(BuildZip({StoredEntry("before.txt", "kept"), e}));
        ExpectCleanOutcome(run);
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0], "unknown compression");
        EXPECT_EQ(ListFiles(f.dest), std::vector<std::string>{"before.txt"});
    }
}

// Short writes: the output file is a symlink to /dev/full, so the disk is full for real.
TEST(BadInput, FullDiskRemovesThePartialFile)
{
    Fixture f;
    ASSERT_EQ(symlink("/dev/full", (f.dest + "/full.bin").c_str()), 0);
    RunRecord run = f.Run(BuildZip({StoredEntry("full.bin", Pattern(40000, 5))}));
    ExpectCleanOutcome(run);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0], "Error writing to " + Backslashed(f.dest) + "\\full.bin.  Possible cause: disk full");
    EXPECT_FALSE(Exists(f.dest + "/full.bin"));
}
}  // namespace

namespace {
void Patch16(std::string &bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// The end record's fields, counted from the end of an archive without a comment.
const size_t kEndDisk = 22 - 4, kEndDirectoryDisk = 22 - 6, kEndDiskEntries = 22 - 8, kEndTotalEntries = 22 - 10;

std::string EndRecord(uint16_t disk, uint16_t directoryDisk, uint16_t entries)
{
    std::string end = BuildZip({});
    Patch16(end, end.size() - kEndDisk, disk);
    Patch16(end, end.size() - kEndDirectoryDisk, directoryDisk);
    Patch16(end, end.size() - kEndDiskEntries, entries);
    Patch16(end, end.size() - kEndTotalEntries, entries);
    return end;
}

// A local header whose sizes live in a ZIP64 extra record, as writers make it for large entries.
ZipEntry Zip64Entry(const std::string &name, const std::string &content)
{
    ZipEntry e = StoredEntry(name, content);
    e.compressedSize = 0xFFFFFFFFu;
    e.uncompressedSize = 0xFFFFFFFFu;
    e.extra = std::string("\1\0\20\0", 4);
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < 8; ++i)
            e.extra += static_cast<char>(i < 4 ? (content.size() >> (8 * i)) & 0xFF : 0);
    return e;
}
}  // namespace

// What tells damage from bytes in front of the archive: the end record's count of entries
// against the local headers met, its disk numbers, and an end record met after bytes that were
// no record with no record before it. Each refusal is one message and result 2.
TEST(BadInput, DamageIsToldFromAPrefix)
{
    ZipEntry one = StoredEntry("one.txt", "first");
    ZipEntry two = DeflatedEntry("two.txt", std::string(3000, 't'));
    std::string good = BuildZip({one, two});
    std::string damagedFirst = good;
    damagedFirst[0] = 'X';  // the first local header's signature
    std::string lostSecond = good;
    lostSecond[LocalRecord(one).size() + 1] = 'X';
    std::string wrongCount = good;
    Patch16(wrongCount, wrongCount.size() - kEndTotalEntries, 3);
    std::string zip64Count = good;
    Patch16(zip64Count, zip64Count.size() - kEndTotalEntries, 0xFFFF);
    std::string splitLast = good;
    Patch16(splitLast, splitLast.size() - kEndDisk, 2);
    Patch16(splitLast, splitLast.size() - kEndDirectoryDisk, 2);
    // Either disk number alone marks a split archive: this disk's, or the directory's.
    std::string splitDiskOnly = good;
    Patch16(splitDiskOnly, splitDiskOnly.size() - kEndDisk, 1);
    std::string splitDirectoryDiskOnly = good;
    Patch16(splitDirectoryDiskOnly, splitDirectoryDiskOnly.size() - kEndDirectoryDisk, 1);

    Fixture f;
    const std::string path = f.archive;
    const std::string countMessage = "ZIP damaged: " + path + ": entries listed in its directory: 2, found in the archive: 1";
    struct Case {
        const char *what;
        std::string bytes;
        int32_t result;
        std::string message;  // empty: none
    };
    const Case cases[] = {
        {"a whole archive", good, 0, ""},
        {"an end record alone: an empty archive", BuildZip({}), 0, ""},
        {"an end record after an archive's worth of prefix", "MZ self-extracting stub\r\n" + good, 0, ""},
        {"the first local header damaged", damagedFirst, 2, countMessage},
        {"the first local header damaged behind a prefix", "MZ stub" + damagedFirst, 2, countMessage},
        {"the second local header damaged", lostSecond, 2, countMessage},
        {"more entries listed than met", wrongCount, 2,
         "ZIP damaged: " + path + ": entries listed in its directory: 3, found in the archive: 2"},
        {"a text file holding an end record", "This is not an archive.\r\n" + BuildZip({}), 2, "Invalid Zipfile Header"},
        {"a text file holding an end record of two entries", "Some text.\n" + EndRecord(0, 0, 2), 2,
         "Invalid Zipfile Header"},
        {"the last part of a split archive", splitLast, 2,
         "Can't read " + path + ": split (multi-disk) archives are not supported"},
        {"a split archive's end record alone", EndRecord(3, 3, 0), 2,
         "Can't read " + path + ": split (multi-disk) archives are not supported"},
        {"a split archive: this disk's number alone", splitDiskOnly, 2,
         "Can't read " + path + ": split (multi-disk) archives are not supported"},
        {"a split archive: the directory's disk number alone", splitDirectoryDiskOnly, 2,
         "Can't read " + path + ": split (multi-disk) archives are not supported"},
        {"an end record alone, this disk's number alone", EndRecord(1, 0, 0), 2,
         "Can't read " + path + ": split (multi-disk) archives are not supported"},
        {"an end record alone, the directory's disk number alone", EndRecord(0, 1, 0), 2,
         "Can't read " + path + ": split (multi-disk) archives are not supported"},
        {"a count that lives in a ZIP64 record", zip64Count, 2,
         "Can't read " + path + ": ZIP64 archives are not supported"},
        {"a disk number that lives in a ZIP64 record", EndRecord(0xFFFF, 0xFFFF, 0xFFFF), 2,
         "Can't read " + path + ": ZIP64 archives are not supported"},
        {"sizes that live in a ZIP64 extra record", BuildZip({Zip64Entry("big.bin", "not really big")}), 2,
         "Can't read " + path + ": ZIP64 archives are not supported"},
    };
    for (const Case &c : cases) {
        for (const char *dest : {f.dest.c_str(), static_cast<const char *>(nullptr)}) {
            SCOPED_TRACE(std::string(c.what) + (dest ? "" : ", test run"));
            RemoveTree(f.dest);
            mkdir(f.dest.c_str(), 0700);
            WriteFile(f.archive, c.bytes);
            RunRecord run = RunEngine(Options(f.archive, dest));
            ExpectCleanOutcome(run);
            EXPECT_EQ(run.result, c.result);
            if (c.message.empty()) {
                EXPECT_TRUE(run.boxes.empty()) << run.boxes[0];
            } else {
                ASSERT_EQ(run.boxes.size(), 1u);
                EXPECT_EQ(run.boxes[0], c.message);
            }
        }
    }
}

// The end record's count is 16 bits wide: 65,537 entries are listed as 1.
TEST(BadInput, EntryCountIsComparedModulo65536)
{
    std::string archive;
    std::string central;
    ZipEntry e = StoredEntry("", "");
    for (uint32_t i = 0; i < 65537; ++i) {
        e.name = "e" + std::to_string(i);
        archive += LocalRecord(e);
    }
    archive += EndRecord(0, 0, 1);
    Fixture f;
    WriteFile(f.archive, archive);
    RunRecord run = RunEngine(Options(f.archive, nullptr));
    ExpectCleanOutcome(run);
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.boxes.empty());

    Patch16(archive, archive.size() - kEndTotalEntries, 2);
    WriteFile(f.archive, archive);
    RunRecord wrong = RunEngine(Options(f.archive, nullptr));
    ASSERT_EQ(wrong.boxes.size(), 1u);
    EXPECT_EQ(wrong.boxes[0], "ZIP damaged: " + f.archive + ": entries listed in its directory: 2, found in the archive: 65537");
}
