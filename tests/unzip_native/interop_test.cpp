// Archives made by Info-ZIP zip, Python's zipfile and 7-Zip (tests/unzip/make_archives.py):
// every file the engine writes equals what Info-ZIP unzip extracted, and carries the entry's time.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/unzip_native/engine_fixture.h"

namespace {
std::string ArchivesRoot()
{
    const char *root = getenv("TK_ARCHIVES");
    return root ? root : "";
}

// The archives make_archives.py makes (named here: tests are listed before they exist).
std::vector<std::string> ArchiveNames()
{
    std::vector<std::string> names = {"zip_stream", "zip_enc", "zip_enc_stream", "zip_comment", "py_stored",
                                      "py_deflated", "py_stream", "7z_mx9", "7z_enc"};
    for (int level = 0; level <= 9; ++level)
        names.push_back("zip_l" + std::to_string(level));
    names.push_back("zip_default");  // made with the default password the tests link
    return names;
}

const char *PasswordFor(const std::string &name)
{
    if (name.find("_enc") != std::string::npos)
        return "secret";
    return nullptr;  // the default password, when the archive needs one
}

// Stored name -> the entry's DOS time as local broken-down time.
std::map<std::string, time_t> EntryTimes(const std::string &name)
{
    std::map<std::string, time_t> times;
    std::ifstream in(ArchivesRoot() + "/times/" + name + ".txt");
    std::string file;
    int y, mo, d, h, mi, s;
    while (in >> file >> y >> mo >> d >> h >> mi >> s) {
        struct tm local = {};
        local.tm_year = y - 1900;
        local.tm_mon = mo - 1;
        local.tm_mday = d;
        local.tm_hour = h;
        local.tm_min = mi;
        local.tm_sec = s;
        local.tm_isdst = -1;
        times[file] = mktime(&local);
    }
    return times;
}

void MakeFolders(const std::string &expected, const std::string &dest)
{
    for (const std::string &file : ListFiles(expected)) {
        for (size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1))
            mkdir((dest + "/" + file.substr(0, slash)).c_str(), 0700);
    }
}

class ProducerArchive : public testing::TestWithParam<std::string> {};

// With kept paths (folders made beforehand, as the engine makes none) the tree equals unzip's.
TEST_P(ProducerArchive, KeptPathsMatchUnzip)
{
    const std::string name = GetParam();
    ASSERT_FALSE(ArchivesRoot().empty()) << "TK_ARCHIVES is not set (ctest sets it)";
    std::string expected = ArchivesRoot() + "/expected/" + name;
    ASSERT_FALSE(ListFiles(expected).empty()) << "no extraction by unzip in " << expected;
    ScratchDir dest;
    MakeFolders(expected, dest.Path());
    UnzipOptions options = Options(ArchivesRoot() + "/archives/" + name + ".zip", dest.Path().c_str());
    options.keepPaths = 1;
    options.reportBadCrc = 1;
    if (const char *password = PasswordFor(name)) {
        options.hasPassword = 1;
        options.password = password;
    }
    RunRecord run = RunEngine(options);
    ASSERT_EQ(run.result, 0) << (run.boxes.empty() ? "" : run.boxes[0]);
    ExpectCleanOutcome(run);
    // Progress counts archive bytes read, each once: never more than the archive holds.
    struct stat archiveInfo;
    ASSERT_EQ(stat(options.archivePath, &archiveInfo), 0);
    for (unsigned units : run.progress)
        EXPECT_LE(units * 10240ull, static_cast<unsigned long long>(archiveInfo.st_size));
    std::vector<std::string> files = ListFiles(expected);
    EXPECT_EQ(ListFiles(dest.Path()), files);
    std::map<std::string, time_t> times = EntryTimes(name);
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(ReadFile(dest / file) == ReadFile(expected + "/" + file)) << "content differs";
        struct stat info;
        ASSERT_EQ(stat((dest / file).c_str(), &info), 0);
        ASSERT_TRUE(times.count(file));
        EXPECT_EQ(info.st_mtime, times[file]);
    }
    EXPECT_EQ(run.names.size(), files.size());
}

// The setup's own form: last components only, straight into destDir; and a test run writes nothing.
TEST_P(ProducerArchive, FlatAndTestRuns)
{
    const std::string name = GetParam();
    std::string expected = ArchivesRoot() + "/expected/" + name;
    ScratchDir dest;
    UnzipOptions options = Options(ArchivesRoot() + "/archives/" + name + ".zip", dest.Path().c_str());
    if (const char *password = PasswordFor(name)) {
        options.hasPassword = 1;
        options.password = password;
    }
    RunRecord run = RunEngine(options);
    ExpectCleanOutcome(run);
    ASSERT_EQ(run.result, 0);
    for (const std::string &file : ListFiles(expected)) {
        std::string last = file.substr(file.find_last_of('/') + 1);
        EXPECT_TRUE(ReadFile(dest / last) == ReadFile(expected + "/" + file)) << file;
    }

    ScratchDir empty;
    options.destDir = nullptr;
    options.reportBadCrc = 1;
    RunRecord test = RunEngine(options);
    ExpectCleanOutcome(test);
    EXPECT_EQ(test.result, 0);
    EXPECT_EQ(test.names, run.names);
    EXPECT_EQ(test.progress, run.progress);
    EXPECT_TRUE(ListFiles(empty.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Producers, ProducerArchive, testing::ValuesIn(ArchiveNames()),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param; });
}  // namespace
