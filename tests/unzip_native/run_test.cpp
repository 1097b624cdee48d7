// The run around the walk: archive names, options, progress and cancel, passwords, file times.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/unzip_native/engine_fixture.h"
#include "unzip/zip_format.h"

namespace {
struct Fixture {
    ScratchDir root;
    std::string dest = root / "out";
    Fixture() { mkdir(dest.c_str(), 0700); }
};

TEST(Run, ArchiveNameGetsZipWhenItHasNoDot)
{
    Fixture f;
    std::string zip = BuildZip({StoredEntry("a.txt", "A")});
    WriteFile(f.root / "data.ZIP", zip);
    RunRecord run = RunEngine(Options(f.root / "data", f.dest.c_str()));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(ReadFile(f.dest + "/a.txt"), "A");

    // A dot anywhere, a folder's included, suppresses the suffix.
    mkdir((f.root / "set.1").c_str(), 0700);
    WriteFile(f.root / "set.1/data", zip);
    EXPECT_EQ(RunEngine(Options(f.root / "set.1/data", f.dest.c_str())).result, 0);

    RunRecord missing = RunEngine(Options(f.root / "missing", f.dest.c_str()));
    ExpectCleanOutcome(missing);
    ASSERT_EQ(missing.boxes.size(), 1u);
    EXPECT_EQ(missing.boxes[0], "Can't open input file: " + f.root / "missing.ZIP");

    // The read error names the path as the caller gave it, without the suffix.
    WriteFile(f.root / "cut.ZIP", zip.substr(0, 20));
    RunRecord cut = RunEngine(Options(f.root / "cut", f.dest.c_str()));
    ASSERT_EQ(cut.boxes.size(), 1u);
    EXPECT_EQ(cut.boxes[0], "Error reading " + f.root / "cut" + ".  Possible cause: bad disk");

    // A path that does not fit the name buffer is refused.
    std::string tooLong = f.root.Path() + "/" + std::string(300, 'p') + ".zip";
    RunRecord longPath = RunEngine(Options(tooLong, f.dest.c_str()));
    ExpectCleanOutcome(longPath);
    ASSERT_EQ(longPath.boxes.size(), 1u);
    EXPECT_EQ(longPath.boxes[0].rfind("Can't open input file: ", 0), 0u);
}

TEST(Run, NestedCallIsRefusedAndRunsCanFollow)
{
    Fixture f;
    std::string archive = f.root / "n.zip";
    WriteFile(archive, BuildZip({StoredEntry("a.txt", "A")}));
    int nested = -1;
    UnzipOptions other = Options(archive, nullptr);
    other.result = 1234;
    RunRecord run = RunEngine(Options(archive, f.dest.c_str()), nullptr,
                              [&](unsigned) { nested = ExtractArchive(&other); });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(other.result, 1234);
    RunRecord again = RunEngine(Options(archive, f.dest.c_str()));
    EXPECT_EQ(again.returned, 1);
    EXPECT_EQ(again.result, 0);
}

// A 100,000-byte stored entry is read in four pieces; a report before the data and after each.
TEST(Run, ProgressOfAStoredEntry)
{
    Fixture f;
    std::string archive = f.root / "p.zip";
    std::string data(100000, 'd');
    WriteFile(archive, BuildZip({StoredEntry("big.bin", data), StoredEntry("empty.txt", "")}));
    for (const char *dest : {f.dest.c_str(), static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(dest ? "extracting" : "test run");
        RunRecord run = RunEngine(Options(archive, dest));
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.names, (std::vector<std::string>{"big.bin", "empty.txt"}));
        // 0 (forced), 28672, 57344, 86016, 100000 bytes; then the empty entry's forced report.
        EXPECT_EQ(run.progress, (std::vector<unsigned>{0, 2, 5, 8, 9, 9}));
        EXPECT_EQ(run.pumps, 6);
    }
    EXPECT_EQ(ReadFile(f.dest + "/big.bin"), data);
    EXPECT_TRUE(Exists(f.dest + "/empty.txt"));
}

TEST(Run, CancelDeletesTheEntryInProgress)
{
    Fixture f;
    std::string archive = f.root / "c.zip";
    WriteFile(archive, BuildZip({StoredEntry("first.txt", "1"), StoredEntry("second.bin", std::string(90000, 's'))}));
    // The dialog's reply to UM_PROGRESS after the first full read of the second entry.
    RunRecord replied = RunEngine(Options(archive, f.dest.c_str()), nullptr, [](unsigned units) {
        if (units >= 2)
            hostRecord.progressReply = 1;
    });
    EXPECT_EQ(replied.result, 99);
    EXPECT_TRUE(replied.boxes.empty());
    EXPECT_EQ(replied.openFiles, 0);
    EXPECT_EQ(ListFiles(f.dest), std::vector<std::string>{"first.txt"});
    // The queue drain finds the cancel: at the second entry's forced report.
    RunRecord drained = RunEngine(Options(archive, f.dest.c_str()), [](const std::string &name) {
        if (name == "second.bin")
            hostRecord.pumpResult = 1;
    });
    EXPECT_EQ(drained.result, 99);
    EXPECT_EQ(ListFiles(f.dest), std::vector<std::string>{"first.txt"});
}

// A deflated entry left in the middle of a block, by a cancel or by an archive that ends inside
// the entry's data, leaves nothing allocated behind (LeakSanitizer checks at the end of the
// process): the entry spans several reads, so the decoder holds its code tables when it goes.
TEST(Run, AbandonedDeflatedEntryFreesItsCodeTables)
{
    Fixture f;
    std::string text;
    uint32_t x = 12345;
    while (text.size() < 400000) {
        x = x * 1103515245u + 12345u;
        text += "abcdefghijklmnopqrstuvwxyz .,\n"[(x >> 16) % 30];
    }
    ZipEntry entry = DeflatedEntry("big.txt", text);
    ASSERT_GT(entry.payload.size(), 3u * 28672u);
    std::string archive = f.root / "d.zip";
    std::string whole = BuildZip({entry});
    WriteFile(archive, whole);
    RunRecord cancelled = RunEngine(Options(archive, f.dest.c_str()), nullptr, [](unsigned units) {
        if (units >= 3)
            hostRecord.progressReply = 1;
    });
    EXPECT_EQ(cancelled.result, 99);
    EXPECT_EQ(cancelled.openFiles, 0);

    WriteFile(archive, whole.substr(0, 30 + 7 + 2 * 28672 + 100));
    RunRecord cut = RunEngine(Options(archive, f.dest.c_str()));
    EXPECT_EQ(cut.result, 2);
    ASSERT_EQ(cut.boxes.size(), 1u);
    EXPECT_EQ(cut.boxes[0].rfind("Error reading ", 0), 0u) << cut.boxes[0];
    EXPECT_TRUE(ListFiles(f.dest).empty());
}

// Streamed deflated entries (sizes and CRC 0 in the local header) whose descriptors carry no
// signature, the 12-byte form: each CRC is found where its stream ends, and the walk goes on.
TEST(Run, StreamedEntriesWithSignaturelessDescriptors)
{
    Fixture f;
    auto le32 = [](uint32_t v) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = (char)(v >> (8 * i));
        return b;
    };
    std::vector<ZipEntry> entries;
    std::vector<std::pair<std::string, std::string>> files = {
        {"one.txt", std::string(5000, 'a') + "one"},
        {"two.txt", "two, short"},
        {"three.txt", std::string(70000, 'x') + "three"},
    };
    for (const auto &file : files) {
        ZipEntry e = DeflatedEntry(file.first, file.second);
        e.descriptor = le32(e.crc) + le32(e.compressedSize) + le32(e.uncompressedSize);
        e.flags |= 8;
        e.crc = 0;
        e.compressedSize = 0;
        e.uncompressedSize = 0;
        entries.push_back(e);
    }
    entries.push_back(StoredEntry("last.txt", "stored after them"));
    std::string archive = f.root / "s.zip";
    WriteFile(archive, BuildZip(entries));
    UnzipOptions options = Options(archive, f.dest.c_str());
    options.reportBadCrc = 1;
    RunRecord run = RunEngine(options);
    ASSERT_EQ(run.result, 0) << (run.boxes.empty() ? "" : run.boxes[0]);
    for (const auto &file : files)
        EXPECT_TRUE(ReadFile(f.dest + "/" + file.first) == file.second) << file.first;
    EXPECT_EQ(ReadFile(f.dest + "/last.txt"), "stored after them");
}

// An archive that ends inside a streamed entry's descriptor, after all of its data: the CRC the
// file is checked against never comes, so the file goes as a half-written one does, and nothing
// stays open.
TEST(Run, AnEntryWhoseDescriptorIsCutShortLeavesNoFile)
{
    Fixture f;
    std::string content = std::string(40000, 'd') + "descriptor cut";
    ZipEntry e = DeflatedEntry("cut.txt", content);
    e.descriptor = std::string("PK\7\10", 4);
    for (uint32_t v : {e.crc, e.compressedSize, e.uncompressedSize})
        Put(e.descriptor, v, 4);
    e.flags |= 8;
    size_t dataEnd = ZIP_LOCAL_HEADER_SIZE + e.name.size() + e.payload.size();
    e.crc = 0;
    e.compressedSize = 0;
    e.uncompressedSize = 0;
    std::string whole = BuildZip({e});
    ASSERT_EQ(whole.compare(dataEnd, 4, "PK\7\10"), 0) << "the descriptor follows the data";
    std::string archive = f.root / "cut.zip";
    WriteFile(archive, whole.substr(0, dataEnd + 6));
    UnzipOptions options = Options(archive, f.dest.c_str());
    options.reportBadCrc = 1;
    RunRecord run = RunEngine(options);
    EXPECT_NE(run.result, 0);
    EXPECT_EQ(run.openFiles, 0);
    EXPECT_EQ(ListFiles(f.dest), std::vector<std::string>{});
}

TEST(Run, EmptyEntriesSelectionAndOffset)
{
    Fixture f;
    std::string archive = f.root / "s.zip";
    ZipEntry backslashed = StoredEntry("docs\\readme.txt", "read me");
    WriteFile(archive, BuildZip({StoredEntry("docs/", ""), StoredEntry("empty.txt", ""), backslashed,
                                 StoredEntry("other.txt", "other")}));
    UnzipOptions options = Options(archive, f.dest.c_str());
    options.skipEmpty = 1;
    RunRecord skipped = RunEngine(options);
    EXPECT_EQ(skipped.names, (std::vector<std::string>{"readme.txt", "other.txt"}));
    EXPECT_EQ(ListFiles(f.dest), (std::vector<std::string>{"other.txt", "readme.txt"}));

    RemoveTree(f.dest);
    mkdir(f.dest.c_str(), 0700);
    SelectionNode second = {nullptr, "nothing"};
    SelectionNode first = {&second, "Docs/ReadMe.txt"};
    options = Options(archive, f.dest.c_str());
    options.selection = &first;
    RunRecord selected = RunEngine(options);
    EXPECT_EQ(selected.result, 0);
    EXPECT_EQ(ListFiles(f.dest), std::vector<std::string>{"readme.txt"});
    // A test run applies no selection.
    options.destDir = nullptr;
    EXPECT_EQ(RunEngine(options).names.size(), 3u);

    // startOffset: the walk begins at the second of two archives laid end to end.
    std::string front = BuildZip({StoredEntry("front.txt", "F")});
    WriteFile(archive, front + BuildZip({StoredEntry("back.txt", "B")}));
    options = Options(archive, f.dest.c_str());
    EXPECT_EQ(RunEngine(options).names, std::vector<std::string>{"front.txt"});
    options.startOffset = static_cast<int32_t>(front.size());
    EXPECT_EQ(RunEngine(options).names, std::vector<std::string>{"back.txt"});
    options.startOffset = 0x7FFFFFF0;
    RunRecord beyond = RunEngine(options);
    ExpectCleanOutcome(beyond);
    EXPECT_EQ(beyond.result, 2);
}

// skipEmpty passes over only entries known to be empty: a streamed entry's local header says 0
// because its sizes were not known when it was written, and it is extracted.
TEST(Run, SkipEmptyPassesOverOnlyKnownEmptyEntries)
{
    Fixture f;
    auto le32 = [](uint32_t v) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = (char)(v >> (8 * i));
        return b;
    };
    struct Case {
        const char *what;
        bool signature;  // the descriptor begins with its signature
    };
    static const Case cases[] = {{"descriptor with signature", true}, {"descriptor without signature", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(f.dest);
        mkdir(f.dest.c_str(), 0700);
        ZipEntry streamed = DeflatedEntry("streamed.txt", std::string(3000, 's') + "streamed");
        streamed.descriptor = std::string(c.signature ? "PK\7\10" : "") + le32(streamed.crc)
                              + le32(streamed.compressedSize) + le32(streamed.uncompressedSize);
        streamed.flags |= 8;
        streamed.crc = 0;
        streamed.compressedSize = 0;
        streamed.uncompressedSize = 0;
        ZipEntry emptyStreamed = DeflatedEntry("empty-streamed.txt", "");
        emptyStreamed.descriptor = "PK\7\10" + le32(emptyStreamed.crc) + le32(emptyStreamed.compressedSize) + le32(0);
        emptyStreamed.flags |= 8;
        emptyStreamed.compressedSize = 0;
        // A stored entry is read by its compressed size: with 0 there and a descriptor, it is empty.
        ZipEntry emptyStored = StoredEntry("empty-stored.txt", "");
        emptyStored.descriptor = "PK\7\10" + le32(emptyStored.crc) + le32(0) + le32(0);
        emptyStored.flags |= 8;
        std::string archive = f.root / "e.zip";
        WriteFile(archive, BuildZip({StoredEntry("empty.txt", ""), streamed, emptyStreamed, emptyStored,
                                     StoredEntry("after.txt", "after")}));
        UnzipOptions options = Options(archive, f.dest.c_str());
        options.skipEmpty = 1;
        options.reportBadCrc = 1;
        RunRecord run = RunEngine(options);
        ExpectCleanOutcome(run);
        ASSERT_EQ(run.result, 0) << run.boxes[0];
        // The empty streamed entry's size is not known from its header either: it is created.
        EXPECT_EQ(ListFiles(f.dest), (std::vector<std::string>{"after.txt", "empty-streamed.txt", "streamed.txt"}));
        EXPECT_EQ(ReadFile(f.dest + "/streamed.txt"), std::string(3000, 's') + "streamed");
        EXPECT_EQ(ReadFile(f.dest + "/after.txt"), "after");
    }
}

// Every record and every entry's data comes from one read buffer: an archive of many small
// entries is read in pieces of 28,672 bytes, not a few reads per entry.
TEST(Run, ArchiveIsReadInLargePieces)
{
    Fixture f;
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 400; ++i) {
        std::string content = "entry " + std::to_string(i) + " " + std::string(static_cast<size_t>(100 + i % 300), 'c');
        entries.push_back(i % 2 ? DeflatedEntry("f" + std::to_string(i) + ".txt", content)
                                : StoredEntry("f" + std::to_string(i) + ".txt", content));
    }
    std::string zip = BuildZip(entries, "a comment");
    std::string archive = f.root / "many.zip";
    WriteFile(archive, zip);
    const int pieces = static_cast<int>(zip.size() / 28672) + 1;
    for (const char *dest : {f.dest.c_str(), static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(dest ? "extracting" : "test run");
        RunRecord run = RunEngine(Options(archive, dest));
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.names.size(), 400u);
        // One read per piece, and the one that finds the end of the file.
        EXPECT_LE(run.reads, pieces + 1) << zip.size() << " bytes";
    }
    EXPECT_EQ(ListFiles(f.dest).size(), 400u);
}

// The scan for the next record runs over the read buffer and reports progress as it goes: a long
// run of bytes that are no record in front of the archive moves the meter, drains the queue and
// can be cancelled.
TEST(Run, ScanOverBytesThatAreNoRecordReportsProgress)
{
    Fixture f;
    const size_t garbage = 5 * 1000 * 1000;
    std::string archive = f.root / "g.zip";
    WriteFile(archive, std::string(garbage, 'g') + BuildZip({StoredEntry("found.txt", "found")}));
    RunRecord run = RunEngine(Options(archive, f.dest.c_str()));
    ExpectCleanOutcome(run);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(ReadFile(f.dest + "/found.txt"), "found");
    // A report for every 10,240 bytes passed over (or for every read of the buffer, which is more).
    EXPECT_GE(run.progress.size(), garbage / 28672);
    EXPECT_GE(run.pumps, static_cast<int>(garbage / 28672));
    EXPECT_EQ(run.progress.back(), garbage / 10240);

    RunRecord cancelled = RunEngine(Options(archive, f.dest.c_str()), nullptr, [](unsigned units) {
        if (units >= 100)
            hostRecord.progressReply = 1;
    });
    EXPECT_EQ(cancelled.result, 99);
    EXPECT_TRUE(cancelled.boxes.empty());
    EXPECT_TRUE(cancelled.names.empty());
    RunRecord drained = RunEngine(Options(archive, f.dest.c_str()), nullptr, [](unsigned units) {
        if (units >= 200)
            hostRecord.pumpResult = 1;
    });
    EXPECT_EQ(drained.result, 99);
    EXPECT_TRUE(drained.names.empty());
}

ZipEntry EncryptedEntry(const std::string &name, const std::string &content, const std::string &password,
                        bool descriptor = false)
{
    ZipEntry e = StoredEntry(name, content);
    e.flags = descriptor ? 9 : 1;
    if (descriptor)
        e.crc = 0;  // the check byte then comes from the time
    unsigned char check = descriptor ? static_cast<unsigned char>(e.dosTime >> 8)
                                     : static_cast<unsigned char>(StoredEntry(name, content).crc >> 24);
    e.payload = Encrypt(content, password, check);
    e.compressedSize = static_cast<uint32_t>(e.payload.size());
    if (descriptor) {
        uint32_t crc = StoredEntry(name, content).crc;
        e.descriptor = std::string("PK\7\10", 4);
        for (uint32_t v : {crc, e.compressedSize, e.uncompressedSize})
            for (int i = 0; i < 4; ++i)
                e.descriptor += static_cast<char>(v >> (8 * i));
    }
    return e;
}

TEST(Run, Passwords)
{
    struct Case {
        const char *what;
        std::string archivePassword;
        const char *given;  // null: the default password
        bool descriptor;
        bool ok;
    };
    const Case cases[] = {
        {"plain password", "letmein", "letmein", false, true},
        {"empty password given", "", "", false, true},
        {"characters above 127", "p\xE4\xDF\xFFw", "p\xE4\xDF\xFFw", false, true},
        {"check byte from the time", "tick", "tick", true, true},
        {"wrong password", "letmein", "letmeout", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        std::string archive = f.root / "e.zip";
        std::string content = "secret content, twice over: secret content";
        ZipEntry deflated = DeflatedEntry("two.txt", content + content);
        std::string deflatedPlain = deflated.payload;
        deflated.flags = 1;
        deflated.payload = Encrypt(deflatedPlain, c.archivePassword, static_cast<unsigned char>(deflated.crc >> 24));
        deflated.compressedSize = static_cast<uint32_t>(deflated.payload.size());
        WriteFile(archive, BuildZip({StoredEntry("plain.txt", "open"),
                                     EncryptedEntry("one.txt", content, c.archivePassword, c.descriptor), deflated}));
        UnzipOptions options = Options(archive, f.dest.c_str());
        options.hasPassword = 1;
        options.password = c.given;
        options.reportBadCrc = 1;
        RunRecord run = RunEngine(options);
        ExpectCleanOutcome(run);
        if (c.ok) {
            EXPECT_EQ(run.result, 0);
            EXPECT_EQ(ReadFile(f.dest + "/one.txt"), content);
            EXPECT_EQ(ReadFile(f.dest + "/two.txt"), content + content);
        } else {
            ASSERT_EQ(run.boxes.size(), 1u);
            EXPECT_EQ(run.boxes[0], "INCORRECT PASSWORD");
            EXPECT_EQ(ListFiles(f.dest), std::vector<std::string>{"plain.txt"});
        }
    }
}

// Without a password of the caller's, the default password is in force: the one this test
// executable links (test_password.cpp), through the same engine objects as the program's.
TEST(Run, DefaultPassword)
{
    Fixture f;
    std::string archive = f.root / "d.zip";
    ASSERT_STREQ(DefaultPassword(), TK_TEST_DEFAULT_PASSWORD);
    WriteFile(archive, BuildZip({EncryptedEntry("x.txt", "by default", TK_TEST_DEFAULT_PASSWORD)}));
    RunRecord run = RunEngine(Options(archive, f.dest.c_str()));
    ExpectCleanOutcome(run);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(ReadFile(f.dest + "/x.txt"), "by default");
    // Another password in the archive: the default fails the check.
    WriteFile(archive, BuildZip({EncryptedEntry("y.txt", "not by default", "another")}));
    RunRecord other = RunEngine(Options(archive, f.dest.c_str()));
    ASSERT_EQ(other.boxes.size(), 1u);
    EXPECT_EQ(other.boxes[0], "INCORRECT PASSWORD");
    // A password given to an earlier run is not kept for the next.
    UnzipOptions given = Options(archive, f.dest.c_str());
    given.hasPassword = 1;
    given.password = "another";
    EXPECT_EQ(RunEngine(given).result, 0);
    RunRecord after = RunEngine(Options(archive, f.dest.c_str()));
    ASSERT_EQ(after.boxes.size(), 1u);
    EXPECT_EQ(after.boxes[0], "INCORRECT PASSWORD");
}

// The DOS time is local time: 12:00:00 on 1 June 2002, two hours ahead of UTC, is 10:00:00 UTC.
TEST(Run, FileTimeIsLocalDosTime)
{
    const char *saved = getenv("TZ");
    std::string savedTz = saved ? saved : "";
    setenv("TZ", "Etc/GMT-2", 1);
    tzset();
    Fixture f;
    std::string archive = f.root / "t.zip";
    WriteFile(archive, BuildZip({StoredEntry("noon.txt", "x"), StoredEntry("zero.txt", "")}));
    RunRecord run = RunEngine(Options(archive, f.dest.c_str()));
    EXPECT_EQ(run.result, 0);
    for (const char *name : {"noon.txt", "zero.txt"}) {
        struct stat info;
        ASSERT_EQ(stat((f.dest + "/" + name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, 1022925600) << name;  // 2002-06-01 10:00:00 UTC
    }
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Each entry keeps its own local offset: in a zone with daylight-saving time, entries of one run
// on either side of a change, on the day of the change and within one hour, get their own times.
// The rule is the European one (last Sunday of March and of October, at 01:00 UTC).
TEST(Run, FileTimesFollowDaylightSavingTimeEntryByEntry)
{
    const char *saved = getenv("TZ");
    std::string savedTz = saved ? saved : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    static const struct {
        const char *name;
        int year, month, day, hour, minute, second;
        long long utc;  // what the file's last-write time must be
    } cases[] = {
        {"winter.txt", 2002, 1, 15, 12, 0, 0, 1011092400},         // 11:00 UTC
        {"summer.txt", 2002, 7, 1, 12, 34, 56, 1025519696},        // 10:34:56 UTC
        {"summer-same-hour.txt", 2002, 7, 1, 12, 0, 2, 1025517602},
        {"before-change.txt", 2002, 3, 31, 1, 30, 0, 1017534600},  // 00:30 UTC, standard time
        {"after-change.txt", 2002, 3, 31, 3, 30, 0, 1017538200},   // 01:30 UTC, summer time
        {"winter-again.txt", 2002, 1, 15, 12, 59, 58, 1011095998},
        {"autumn-after.txt", 2002, 10, 27, 4, 0, 0, 1035687600},   // 03:00 UTC, standard again
        {"autumn-before.txt", 2002, 10, 26, 23, 0, 0, 1035666000}, // 21:00 UTC, summer time
    };
    std::vector<ZipEntry> entries;
    for (const auto &c : cases) {
        ZipEntry e = StoredEntry(c.name, c.name);
        e.dosDate = static_cast<uint16_t>((c.year - 1980) << 9 | c.month << 5 | c.day);
        e.dosTime = static_cast<uint16_t>(c.hour << 11 | c.minute << 5 | c.second / 2);
        entries.push_back(e);
    }
    Fixture f;
    std::string archive = f.root / "dst.zip";
    WriteFile(archive, BuildZip(entries));
    RunRecord run = RunEngine(Options(archive, f.dest.c_str()));
    EXPECT_EQ(run.result, 0);
    for (const auto &c : cases) {
        struct stat info;
        ASSERT_EQ(stat((f.dest + "/" + c.name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, c.utc) << c.name;
    }
    // The zone is read at the start of each run: the same archive in another zone.
    setenv("TZ", "Etc/GMT+5", 1);
    Fixture g;
    WriteFile(g.root / "dst.zip", BuildZip(entries));
    EXPECT_EQ(RunEngine(Options(g.root / "dst.zip", g.dest.c_str())).result, 0);
    struct stat info;
    ASSERT_EQ(stat((g.dest + "/winter.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1011114000) << "12:00 five hours behind UTC is 17:00 UTC";
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
}  // namespace

namespace {
// How destDir and the stored name make the output path.
TEST(Run, OutputPaths)
{
    Fixture f;
    std::string archive = f.root / "o.zip";
    WriteFile(archive, BuildZip({StoredEntry("docs\\", ""), StoredEntry("bin/tool.exe", "tool")}));
    struct Case {
        const char *what;
        std::string destDir;
        int keepPaths;
        bool makeBin;
        const char *written;  // below the scratch folder; null: refused with 1030
    };
    const Case cases[] = {
        {"trailing slash kept single", f.dest + "/", 0, false, "out/tool.exe"},
        {"no trailing separator", f.dest, 0, false, "out/tool.exe"},
        {"kept folder that exists", f.dest, 1, true, "out/bin/tool.exe"},
        {"kept folder that does not exist", f.dest, 1, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(f.dest);
        mkdir(f.dest.c_str(), 0700);
        if (c.makeBin)
            mkdir((f.dest + "/bin").c_str(), 0700);
        UnzipOptions options = Options(archive, c.destDir.c_str());
        options.keepPaths = c.keepPaths;
        RunRecord run = RunEngine(options);
        ExpectCleanOutcome(run);
        if (c.written) {
            EXPECT_EQ(run.result, 0);
            EXPECT_EQ(ReadFile(f.root / c.written), "tool");
            EXPECT_EQ(run.names, std::vector<std::string>{"tool.exe"});  // the folder entry is skipped
        } else {
            ASSERT_EQ(run.boxes.size(), 1u);
            EXPECT_EQ(run.boxes[0].rfind("Can't create output file: ", 0), 0u);
            EXPECT_EQ(run.boxes[0].substr(run.boxes[0].size() - 13), "\\bin\\tool.exe");
        }
    }
    // An empty destDir: relative to the current folder.
    char previous[4096];
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    ASSERT_EQ(chdir(f.dest.c_str()), 0);
    RunRecord relative = RunEngine(Options(archive, ""));
    EXPECT_EQ(chdir(previous), 0);
    EXPECT_EQ(relative.result, 0);
    EXPECT_EQ(ReadFile(f.dest + "/tool.exe"), "tool");
}
}  // namespace
