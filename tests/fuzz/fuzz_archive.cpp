// libFuzzer target over whole archives: the input is the archive file, its first byte picks the
// options. Every outcome must be success or one shown message with result 2, with no file of
// the engine left open and nothing half-written left behind. The same bytes then go through the
// central-directory reader, which must stay inside them and either accept a directory whose
// records match its count or give a refusal with a text.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "unzip/central_dir.h"
#include "unzip/platform_host.h"
#include "unzip/unzip.h"

static std::string scratch;

struct Bytes {
    const unsigned char *data;
    size_t size;
};

static int32_t ReadBytes(void *context, uint64_t offset, void *buffer, uint32_t count)
{
    const Bytes &bytes = *static_cast<const Bytes *>(context);
    if (offset > bytes.size)
        abort();  // the reader asked for bytes outside the file
    size_t piece = count < bytes.size - offset ? count : bytes.size - offset;
    memcpy(buffer, bytes.data + offset, piece);
    return (int32_t)piece;
}

static int CountEntry(void *context, const CentralDirEntry *entry)
{
    uint32_t &seen = *static_cast<uint32_t *>(context);
    if (entry->index != seen || strlen(entry->name) > entry->nameLength || entry->leaf < entry->name
        || entry->leaf > entry->name + strlen(entry->name))
        abort();
    ++seen;
    return 1;
}

static void CheckDirectory(const unsigned char *data, size_t size)
{
    Bytes bytes = {data, size};
    CentralDirInfo info;
    uint32_t seen = 0;
    int ok = ReadCentralDirectory(ReadBytes, &bytes, size, CountEntry, &seen, &info);
    char text[1024];
    FormatCentralDirRefusal(&info, "in.zip", text, sizeof text);
    bool consistent = ok ? info.status == CENTRAL_DIR_OK && info.found == info.listed && seen == info.found
                             && text[0] == '\0'
                         : info.status != CENTRAL_DIR_OK && CentralDirMessage(info.status) != 0 && text[0] != '\0';
    if (!consistent || seen != info.found) {
        fprintf(stderr, "directory status %d, listed %u, found %u, seen %u\n", (int)info.status,
                (unsigned)info.listed, (unsigned)info.found, (unsigned)seen);
        abort();
    }
}

// Removes the files the run wrote (the engine makes no folders).
static void ClearFolder(const std::string &folder)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent *entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, ".."))
            remove((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
}

static void RemoveScratch()
{
    ClearFolder(scratch + "/out");
    rmdir((scratch + "/out").c_str());
    ClearFolder(scratch);
    rmdir(scratch.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    if (scratch.empty()) {
        char folder[] = "/tmp/tkfuzzXXXXXX";
        if (!mkdtemp(folder))
            abort();
        scratch = folder;
        atexit(RemoveScratch);
    }
    if (size < 1)
        return 0;
    unsigned flags = data[0];
    std::string archive = scratch + "/in.zip";
    FILE *file = fopen(archive.c_str(), "wb");
    if (!file)
        abort();
    fwrite(data + 1, 1, size - 1, file);
    fclose(file);

    std::string out = scratch + "/out";
    mkdir(out.c_str(), 0700);
    UnzipOptions options;
    memset(&options, 0, sizeof options);
    options.archivePath = archive.c_str();
    options.destDir = (flags & 1) ? nullptr : out.c_str();
    options.keepPaths = (flags >> 1) & 1;
    options.skipEmpty = (flags >> 2) & 1;
    options.reportBadCrc = (flags >> 3) & 1;
    options.hasPassword = (flags >> 4) & 1;
    options.password = "secret";
    ResetHostRecord();
    if (ExtractArchive(&options) != 1)
        abort();
    bool clean = (options.result == 0 && hostRecord.boxes == 0)
                 || (options.result == 2 && hostRecord.boxes == 1);
    if (!clean || hostRecord.openFiles != 0) {
        fprintf(stderr, "result %d, %d boxes, %d open files\n", (int)options.result, hostRecord.boxes,
                hostRecord.openFiles);
        abort();
    }
    ClearFolder(out);
    CheckDirectory(data + 1, size - 1);
    return 0;
}
