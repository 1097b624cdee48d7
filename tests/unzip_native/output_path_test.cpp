// Where an entry is written and what refuses it: device names, rooted names, the refusals that
// come before the output file is created, and messages that carry the whole name.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/unzip_native/engine_fixture.h"

namespace {
std::string Backslashed(std::string path)
{
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

struct Fixture {
    ScratchDir root;
    std::string archive = root / "test.zip";
    std::string dest = root / "out";
    Fixture() { mkdir(dest.c_str(), 0700); }
    RunRecord Run(const std::vector<ZipEntry> &entries, int keepPaths = 0, const char *destDir = nullptr,
                  uint16_t reportBadCrc = 0)
    {
        WriteFile(archive, BuildZip(entries));
        UnzipOptions options = Options(archive, destDir ? destDir : dest.c_str());
        options.keepPaths = keepPaths;
        options.reportBadCrc = reportBadCrc;
        return RunEngine(options);
    }
};

// A name that opens a device is refused as a name that cannot be created, in both builds (natively
// these are ordinary names, so a file would appear were it not refused).
TEST(OutputPath, DeviceNamesAreRefused)
{
    struct Case {
        const char *name;
        int keepPaths;
        bool refused;
    };
    static const Case cases[] = {
        {"NUL", 0, true},
        {"COM1", 0, true},
        {"aux.txt", 0, true},
        {"nul.txt", 0, true},
        {"com1 .txt", 0, true},
        {"Con", 0, true},
        {"PRN.tar.gz", 0, true},
        {"lpt9", 0, true},
        {"COM5...", 0, true},
        {"nul  ", 0, true},
        {"CONIN$", 0, true},
        {"conout$.log", 0, true},
        {"aux:stream", 0, true},
        {"docs/nul.txt", 0, true},
        {"nul/readme.txt", 1, true},
        {"sub/aux/readme.txt", 1, true},
        {"sub/com2.dat", 1, true},
        // Not devices.
        {"nul/readme.txt", 0, false},
        {"nullish.txt", 0, false},
        {"com10.txt", 0, false},
        {"com0", 0, false},
        {"lpt", 0, false},
        {"xcon", 0, false},
        {" nul", 0, false},
        {"con_x.txt", 0, false},
        {"console", 0, false},
        {"conin", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.keepPaths ? ", kept paths" : ""));
        Fixture f;
        mkdir((f.dest + "/sub").c_str(), 0700);
        mkdir((f.dest + "/sub/aux").c_str(), 0700);
        mkdir((f.dest + "/nul").c_str(), 0700);
        RunRecord run = f.Run({StoredEntry(c.name, "to a device?")}, c.keepPaths);
        ExpectCleanOutcome(run);
        std::vector<std::string> files = ListFiles(f.dest);
        if (c.refused) {
            ASSERT_EQ(run.boxes.size(), 1u);
            std::string name = c.keepPaths ? c.name : strrchr(c.name, '/') ? strrchr(c.name, '/') + 1 : c.name;
            EXPECT_EQ(run.boxes[0], "Can't create output file: " + Backslashed(f.dest + "/" + name));
            EXPECT_TRUE(files.empty()) << files[0];
            EXPECT_TRUE(run.names.empty()) << "refused before the entry is shown";
        } else {
            EXPECT_EQ(run.result, 0) << run.boxes[0];
            EXPECT_EQ(files.size(), 1u);
        }
    }
    // A test run creates nothing and refuses nothing of the kind.
    Fixture f;
    WriteFile(f.archive, BuildZip({StoredEntry("nul", "x")}));
    EXPECT_EQ(RunEngine(Options(f.archive, nullptr)).result, 0);
}

// A separator in front of a stored name never makes the output path absolute: an empty destDir
// is the current folder.
TEST(OutputPath, RootedNamesStayInTheDestination)
{
    // A name unlikely to exist at the root of this machine; removed there should the engine err.
    std::string unique = "tk_rooted_" + std::to_string(getpid());
    struct Case {
        const char *what;
        std::string name;
        int keepPaths;
        bool emptyDest;
    };
    const Case cases[] = {
        {"slash, empty destDir", "/" + unique + "_a.txt", 0, true},
        {"backslash, empty destDir", "\\" + unique + "_b.txt", 0, true},
        {"slash, kept paths, empty destDir", "/" + unique + "_c.txt", 1, true},
        {"slash", "/" + unique + "_d.txt", 0, false},
        {"backslash, kept paths", "\\" + unique + "_e.txt", 1, false},
    };
    char previous[4096];
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        ASSERT_EQ(chdir(f.dest.c_str()), 0);
        RunRecord run = f.Run({StoredEntry(c.name, "rooted")}, c.keepPaths, c.emptyDest ? "" : nullptr);
        ASSERT_EQ(chdir(previous), 0);
        std::string atRoot = "/" + c.name.substr(1);
        bool leaked = Exists(atRoot);
        unlink(atRoot.c_str());
        EXPECT_FALSE(leaked) << "written at the root: " << atRoot;
        EXPECT_EQ(run.result, 0) << (run.boxes.empty() ? "" : run.boxes[0]);
        EXPECT_EQ(ReadFile(f.dest + "/" + c.name.substr(1)), "rooted");
        EXPECT_EQ(run.names, std::vector<std::string>{c.name.substr(1)});
    }
}

// Every reason an entry is refused comes before its output file is created: a file of that name
// is neither truncated nor deleted.
TEST(OutputPath, RefusedEntryLeavesAnExistingFileAlone)
{
    ZipEntry method12 = StoredEntry("keep.txt", "new content");
    method12.method = 12;
    ZipEntry method99 = method12;
    method99.method = 99;
    // AES: method 99 with the encryption flag, the real method in extra field 0x9901.
    ZipEntry aes = StoredEntry("keep.txt", std::string(40, 'e'));
    aes.method = 99;
    aes.flags = 1;
    aes.extra = std::string("\x01\x99\x07\x00\x02\x00" "AE\x03\x08\x00", 11);
    ZipEntry wrongPassword = StoredEntry("keep.txt", "new content");
    wrongPassword.flags = 1;
    wrongPassword.payload = Encrypt("new content", "other", static_cast<unsigned char>(wrongPassword.crc >> 24));
    wrongPassword.compressedSize = static_cast<uint32_t>(wrongPassword.payload.size());
    struct Case {
        const char *what;
        ZipEntry entry;
        std::string box;  // after the destination folder, when it starts with a backslash
    };
    const Case cases[] = {
        {"method 12", method12, "unknown compression"},
        {"method 99 without encryption", method99, "unknown compression"},
        {"AES", aes, "\\keep.txt: it is encrypted with AES, which this program does not read."},
        {"wrong password", wrongPassword, "INCORRECT PASSWORD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        WriteFile(f.dest + "/keep.txt", "precious");
        WriteFile(f.archive, BuildZip({c.entry}));
        UnzipOptions options = Options(f.archive, f.dest.c_str());
        options.hasPassword = 1;
        options.password = "secret";
        RunRecord run = RunEngine(options);
        ExpectCleanOutcome(run);
        ASSERT_EQ(run.boxes.size(), 1u);
        std::string expected = c.box[0] == '\\' ? "Can't extract " + Backslashed(f.dest) + c.box : c.box;
        EXPECT_EQ(run.boxes[0], expected);
        EXPECT_EQ(ReadFile(f.dest + "/keep.txt"), "precious");
    }
    // In a test run the AES message names the stored name.
    Fixture f;
    aes.name = "docs/aes.bin";
    WriteFile(f.archive, BuildZip({aes}));
    UnzipOptions options = Options(f.archive, nullptr);
    options.hasPassword = 1;
    options.password = "secret";
    RunRecord test = RunEngine(options);
    ASSERT_EQ(test.boxes.size(), 1u);
    EXPECT_EQ(test.boxes[0], "Can't extract docs/aes.bin: it is encrypted with AES, which this program does not read.");
}

// A message holds the whole text, however long the name in it; a refused name says why.
TEST(OutputPath, MessagesCarryTheWholeNameAndTheReason)
{
    Fixture f;
    // Kept folders that make an output path of 255 characters.
    std::string folders;
    std::string made = f.dest;
    while (f.dest.size() + 1 + folders.size() + 40 < 245) {
        folders += std::string(30, 'f') + "/";
        made += "/" + std::string(30, 'f');
        mkdir(made.c_str(), 0700);
    }
    std::string name = folders + std::string(255 - f.dest.size() - 1 - folders.size(), 'n');
    std::string path = Backslashed(f.dest + "/" + name);
    ASSERT_EQ(path.size(), 255u);
    ZipEntry damaged = StoredEntry(name, "some content");
    uint32_t actual = damaged.crc;
    damaged.crc = 0x0badc0de;
    char crcText[64];
    snprintf(crcText, sizeof crcText, ": Bad CRC %08x (should be 0badc0de)", actual);
    RunRecord crc = f.Run({damaged}, 1, nullptr, 1);
    ASSERT_EQ(crc.boxes.size(), 1u);
    EXPECT_EQ(crc.boxes[0], "ZIP damaged: file " + path + crcText);

    struct Case {
        const char *what;
        std::string name;
        int keepPaths;
        bool testRun;
        std::string box;
    };
    std::string longName(300, 'L');
    std::string fitting(259, 'm');
    const Case cases[] = {
        {"climbing name", "../evil.txt", 1, false,
         "Can't create output file: " + Backslashed(f.dest) + "\\..\\evil.txt\nThe stored name leads outside the "
         "destination folder (a drive, a stream, a network path or \"..\")."},
        {"stream", "sub/file.txt:stream", 1, false,
         "Can't create output file: " + Backslashed(f.dest) + "\\sub\\file.txt:stream\nThe stored name leads outside "
         "the destination folder (a drive, a stream, a network path or \"..\")."},
        {"name longer than the buffer", longName, 0, false,
         "Can't create output file: " + longName.substr(0, 259) + "...\nThe path is longer than 259 characters."},
        {"path longer than the buffer", fitting, 0, false,
         "Can't create output file: " + (Backslashed(f.dest) + "\\" + fitting).substr(0, 259)
             + "...\nThe path is longer than 259 characters."},
        {"name longer than the buffer, test run", longName, 0, true,
         "Entry name longer than 259 characters: " + longName.substr(0, 259) + "..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(f.archive, BuildZip({StoredEntry(c.name, "x")}));
        UnzipOptions options = Options(f.archive, c.testRun ? nullptr : f.dest.c_str());
        options.keepPaths = c.keepPaths;
        RunRecord run = RunEngine(options);
        ExpectCleanOutcome(run);
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0], c.box);
    }
}
}  // namespace
