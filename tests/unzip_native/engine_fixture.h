// Shared pieces of the native engine tests: scratch folders, files, hand-built archives, and a
// run of the engine that collects what it showed and sent.
#ifndef TK_ENGINE_FIXTURE_H
#define TK_ENGINE_FIXTURE_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/zip_builder.h"
#include "unzip/platform_host.h"
#include "unzip/unzip.h"

// A folder under /tmp, removed with its contents at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &Path() const { return path; }
    std::string operator/(const std::string &name) const { return path + "/" + name; }

private:
    std::string path;
};

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
bool Exists(const std::string &path);
// Relative paths of the regular files below root, sorted.
std::vector<std::string> ListFiles(const std::string &root);
void RemoveTree(const std::string &path);

// Raw Deflate (no zlib header) at the given level.
std::string Deflate(const std::string &data, int level = 9);
// Traditional encryption of data with a password; check is the byte the header ends with.
std::string Encrypt(const std::string &data, const std::string &password, unsigned char check);

ZipEntry DeflatedEntry(const std::string &name, const std::string &content);

// What one run showed and sent.
struct RunRecord {
    int returned = -1;
    int32_t result = -1;
    std::vector<std::string> boxes;
    std::vector<std::string> names;
    std::vector<unsigned> progress;
    int pumps = 0;
    int openFiles = 0;
    int reads = 0;  // read calls to the archive
};

// Runs ExtractArchive over the options (result set to 0 first). The hooks, when given, run inside
// the engine's reports of a name or a progress step.
RunRecord RunEngine(UnzipOptions options, std::function<void(const std::string &)> onName = nullptr,
                    std::function<void(unsigned)> onProgress = nullptr);
UnzipOptions Options(const std::string &archive, const char *destDir);

// Success without a word, or one message and result 2; nothing of the engine left open.
void ExpectCleanOutcome(const RunRecord &run);

#endif
