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

// Truncated at every offset: one read-error (or header) message, and only whole entries remain.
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
        const std::string &text = run.boxes[0];
        EXPECT_TRUE(text == "Error reading " + f.archive + ".  Possible cause: bad disk" || text == "Invalid Zipfile Header")
            << text;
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

// Sizes and lengths that lie: whatever happens, the outcome is clean and nothing lands outside.
TEST(BadInput, WrongSizesAndLengths)
{
    struct Case {
        const char *what;
        void (*damage)(ZipEntry &);
    };
    static const Case cases[] = {
        {"compressed size 0", [](ZipEntry &e) { e.compressedSize = 0; }},
        {"compressed size 1", [](ZipEntry &e) { e.compressedSize = 1; }},
        {"compressed size short by one", [](ZipEntry &e) { e.compressedSize -= 1; }},
        {"compressed size long by one", [](ZipEntry &e) { e.compressedSize += 1; }},
        {"compressed size 0x7FFFFFFF", [](ZipEntry &e) { e.compressedSize = 0x7FFFFFFF; }},
        {"compressed size 0x80000000", [](ZipEntry &e) { e.compressedSize = 0x80000000u; }},
        {"compressed size 0xFFFFFFE0", [](ZipEntry &e) { e.compressedSize = 0xFFFFFFE0u; }},
        {"compressed size 0xFFFFFFFF", [](ZipEntry &e) { e.compressedSize = 0xFFFFFFFFu; }},
        {"uncompressed size 0", [](ZipEntry &e) { e.uncompressedSize = 0; }},
        {"encrypted, size below the header", [](ZipEntry &e) { e.flags |= 1; e.compressedSize = 5; }},
        {"descriptor flag without descriptor", [](ZipEntry &e) { e.flags |= 8; }},
        {"descriptor flag, size 0", [](ZipEntry &e) { e.flags |= 8; e.compressedSize = 0; }},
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
                std::vector<std::string> left = ListFiles(f.root.Path());
                for (const std::string &file : left)
                    EXPECT_TRUE(file == "test.zip" || file.rfind("out/", 0) == 0) << file;
            }
        }
    }
    // Lengths of names and extra fields.
    for (uint16_t nameLength : {0, 1, 200, 0xFFFF}) {
        SCOPED_TRACE("name length " + std::to_string(nameLength));
        ZipEntry e = StoredEntry("name.txt", "data");
        std::string local = LocalRecord(e);
        local[26] = static_cast<char>(nameLength & 0xFF);
        local[27] = static_cast<char>(nameLength >> 8);
        Fixture f;
        RunRecord run = f.Run(local + BuildZip({StoredEntry("z.txt", "zed")}));
        ExpectCleanOutcome(run);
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

// A kept path may not leave destDir; without keepPaths only the last component counts anyway.
TEST(BadInput, KeptPathsStayBelowDestDir)
{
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
