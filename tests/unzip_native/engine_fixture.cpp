// Scratch folders, files, hand-built archives and the recording run of the native engine tests.
#include "tests/unzip_native/engine_fixture.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

// Builds zip archives byte by byte in memory, puts them in scratch folders on disk, and runs the
// engine over them while recording what it reports. A test makes entries with StoredEntry or
// DeflatedEntry, may alter their fields, joins them with BuildZip, writes the bytes out and passes
// Options to RunEngine. The callbacks of a run reach its record and hooks through file-level
// variables, so runs must not overlap or nest. ExpectCleanOutcome then checks the returned record.
ScratchDir::ScratchDir()
{
    // A writable array, because mkdtemp replaces the six X characters in place with the name it
    // made.
    char name[] = "/tmp/tkengineXXXXXX";
    if (!mkdtemp(name))
        abort();
    path = name;
}

ScratchDir::~ScratchDir()
{
    RemoveTree(path);
}

void RemoveTree(const std::string &path)
{
    struct stat info;
    // lstat does not follow links, so a symbolic link to a folder is unlinked itself and the
    // folder it points to keeps its contents.
    if (lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR *dir = opendir(path.c_str())) {
            // The contents go first, since rmdir removes only empty folders.
            while (dirent *entry = readdir(dir))
                if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, ".."))
                    RemoveTree(path + "/" + entry->d_name);
            closedir(dir);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// A file that cannot be opened gives an empty string, the same as an empty file; use Exists to
// tell them apart.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string &path)
{
    // A symbolic link counts as existing even when its target does not.
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// prefix is the path below root so far, empty at the top: folder "a" recurses with prefix "a" and
// yields "a/b.txt". Folders themselves are not listed, so an empty one leaves no trace.
static void ListInto(const std::string &root, const std::string &prefix, std::vector<std::string> &out)
{
    DIR *dir = opendir((root + "/" + prefix).c_str());
    if (!dir)
        return;
    while (dirent *entry = readdir(dir)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
            continue;
        std::string relative = prefix.empty() ? entry->d_name : prefix + "/" + entry->d_name;
        struct stat info;
        lstat((root + "/" + relative).c_str(), &info);
        if (S_ISDIR(info.st_mode))
            ListInto(root, relative, out);
        else
            out.push_back(relative);
    }
    closedir(dir);
}

std::vector<std::string> ListFiles(const std::string &root)
{
    std::vector<std::string> out;
    ListInto(root, "", out);
    // readdir gives no fixed order; sorting lets tests compare two trees as plain vectors.
    std::sort(out.begin(), out.end());
    return out;
}

std::string Deflate(const std::string &data, int level)
{
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    // Negative window bits make zlib leave out its header and trailer, as zip entries need; 15 is
    // the full 32 KB window.
    deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. Room for the worst case lets the single Z_FINISH
    // call below complete; the string is then cut to total_out.
    std::string out(deflateBound(&stream, data.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The published traditional cipher, written out independently of the engine's.
namespace {
struct Keys {
    uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
    // One CRC-32 byte step without a table and without the usual inversion before and after, so
    // Crc cannot replace it. The mask 0 - (crc & 1) is all ones when the low bit is set and zero
    // otherwise.
    static uint32_t Step(uint32_t crc, unsigned char b)
    {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        return crc;
    }
    // The order matters: k1 takes the low byte of the new k0, and k2 the top byte of the new k1.
    void Update(unsigned char b)
    {
        k0 = Step(k0, b);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = Step(k2, static_cast<unsigned char>(k1 >> 24));
    }
    // Reads the key state without advancing it. With the starting k2 of 0x34567890, t is 0x7892,
    // and bits 8 to 15 of 0x7892 * 0x7893 give 0xAB.
    unsigned char Stream() const
    {
        uint32_t t = (k2 & 0xFFFF) | 2;
        return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
    }
};
}  // namespace

// The result is 12 bytes longer than data: eleven fixed filler bytes and check come first,
// encrypted too. An entry using it as payload needs a compressedSize that includes them.
std::string Encrypt(const std::string &data, const std::string &password, unsigned char check)
{
    Keys keys;
    for (unsigned char c : password)
        keys.Update(c);
    std::string plain = "0123456789A";
    plain += static_cast<char>(check);
    plain += data;
    std::string out;
    for (unsigned char c : plain) {
        out += static_cast<char>(c ^ keys.Stream());
        // The keys advance with the plain byte, after it has been encrypted; a decrypter does the
        // same with each byte it recovers.
        keys.Update(c);
    }
    return out;
}

ZipEntry DeflatedEntry(const std::string &name, const std::string &content)
{
    // Keeps the CRC and uncompressed size of the original content; only the method, payload and
    // compressed size change.
    ZipEntry entry = StoredEntry(name, content);
    entry.method = 8;
    entry.payload = Deflate(content);
    entry.compressedSize = static_cast<uint32_t>(entry.payload.size());
    return entry;
}

namespace {
// Points at the local record of RunEngine, and is null outside a run.
RunRecord *current;
std::function<void(const std::string &)> nameHook;
std::function<void(unsigned)> progressHook;

void OnBox(const char *text)
{
    current->boxes.push_back(text);
}
void OnName(const char *name)
{
    current->names.push_back(name);
    // The name is recorded before the hook runs, so it stays in the record whatever the hook does.
    if (nameHook)
        nameHook(name);
}
void OnProgress(unsigned units)
{
    current->progress.push_back(units);
    if (progressHook)
        progressHook(units);
}
}  // namespace

// Fields not set here stay zero. destDir is kept as a bare pointer, so the caller's string must
// outlive the run.
UnzipOptions Options(const std::string &archive, const char *destDir)
{
    UnzipOptions options;
    memset(&options, 0, sizeof options);
    static std::string path;  // the options point into it until the next call
    path = archive;
    options.archivePath = path.c_str();
    options.destDir = destDir;
    return options;
}

// options is a copy: the engine's result goes into the RunRecord, and the caller's struct can be
// used again for another run.
RunRecord RunEngine(UnzipOptions options, std::function<void(const std::string &)> onName,
                    std::function<void(unsigned)> onProgress)
{
    RunRecord run;
    ResetHostRecord();
    current = &run;
    nameHook = onName;
    progressHook = onProgress;
    hostRecord.onBox = OnBox;
    hostRecord.onName = OnName;
    hostRecord.onProgress = OnProgress;
    options.result = 0;
    run.returned = ExtractArchive(&options);
    run.result = options.result;
    // The counters are copied out before the second reset, which readies hostRecord for the next
    // run.
    run.pumps = hostRecord.pumps;
    run.openFiles = hostRecord.openFiles;
    run.reads = hostRecord.reads;
    ResetHostRecord();
    nameHook = nullptr;
    progressHook = nullptr;
    current = nullptr;
    return run;
}

void ExpectCleanOutcome(const RunRecord &run)
{
    // The return value is 1 for failed extractions too; result tells the two apart.
    EXPECT_EQ(run.returned, 1);
    EXPECT_EQ(run.openFiles, 0) << "a file of the engine was left open";
    if (run.result == 0) {
        EXPECT_TRUE(run.boxes.empty()) << "success with a message: " << run.boxes.front();
    } else {
        EXPECT_EQ(run.result, 2);
        EXPECT_EQ(run.boxes.size(), 1u) << "a failure shows exactly one message";
    }
}
