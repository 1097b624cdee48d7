// MakeDirPath: missing levels created, existing folders and roots refused, the buffer restored.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

#include "common/folders.h"
#include "tests/support/host_program.h"
#include "tests/support/temp_dir.h"

namespace {
bool IsFolder(const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Under Wine a network name \\SERVER is a folder of the prefix (dosdevices\unc\SERVER), which
// _mkdir creates once dosdevices\unc exists. The tests that make that folder and those that need
// it absent take this prefix-wide mutex, so they never run at the same time.
struct UncFolderLock {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "tk_tests_unc_folder");
    UncFolderLock() { WaitForSingleObject(mutex, 30000); }
    ~UncFolderLock()
    {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
};
}  // namespace

TEST(MakeDirPath, CreatesEveryMissingLevel)
{
    TempDir temp;
    std::string target = temp / "one\\two\\three";
    char buffer[MAX_PATH];
    strcpy(buffer, target.c_str());
    EXPECT_EQ(MakeDirPath(buffer), 0);
    EXPECT_TRUE(IsFolder(temp / "one"));
    EXPECT_TRUE(IsFolder(temp / "one\\two"));
    EXPECT_TRUE(IsFolder(target));
    EXPECT_STREQ(buffer, target.c_str());
}

TEST(MakeDirPath, ForwardSlashesWhereTheNameWasSplitComeBackAsBackslashes)
{
    TempDir temp;
    std::string target = temp / "a/b/c";
    char buffer[MAX_PATH];
    strcpy(buffer, target.c_str());
    EXPECT_EQ(MakeDirPath(buffer), 0);
    EXPECT_TRUE(IsFolder(temp / "a\\b\\c"));
    EXPECT_STREQ(buffer, (temp / "a\\b\\c").c_str());
}

TEST(MakeDirPath, AnExistingFolderFails)
{
    TempDir temp;
    std::string target = temp / "exists";
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    char buffer[MAX_PATH];
    strcpy(buffer, target.c_str());
    EXPECT_EQ(MakeDirPath(buffer), -1);
    EXPECT_STREQ(buffer, target.c_str());
}

TEST(MakeDirPath, UnderAFileFails)
{
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp / "file", "x"));
    char buffer[MAX_PATH];
    strcpy(buffer, (temp / "file\\sub").c_str());
    EXPECT_EQ(MakeDirPath(buffer), -1);
    EXPECT_FALSE(IsFolder(temp / "file\\sub"));
}

TEST(MakeDirPath, RootsAreTriedButNeverSplit)
{
    UncFolderLock lock;
    static const struct {
        const char *name;
        const char *afterwards;
    } cases[] = {
        {"Q:", "Q:"},
        {"\\\\nosuchserver", "\\\\nosuchserver"},
        {"\\\\nosuchserver\\share", "\\\\nosuchserver\\share"},
        {"\\\\nosuchserver\\share/a/b", "\\\\nosuchserver\\share\\a\\b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[MAX_PATH];
        strcpy(buffer, c.name);
        EXPECT_EQ(MakeDirPath(buffer), -1);
        EXPECT_STREQ(buffer, c.afterwards);
    }
}

namespace {
// The prefix's folder of network names: under Wine, \\SERVER\SHARE\x is dosdevices\unc\SERVER\SHARE\x.
std::string UncFolder()
{
    char prefix[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix);
    if (n == 0 || n >= sizeof prefix)
        return "";
    std::string path = WindowsPathOf(std::string(prefix) + "/dosdevices/unc");
    return path.rfind("\\\\?\\", 0) == 0 ? "" : path;
}
}  // namespace

// Servers and shares made for real in the prefix. A server folder that does not exist would be
// created by a MakeDirPath that splits above the share (it would make \\SERVER, then the share),
// so its absence afterwards shows where the name was split.
TEST(MakeDirPath, ANetworkPathIsNeverSplitAboveItsShare)
{
    UncFolderLock lock;
    std::string unc = UncFolder();
    if (unc.empty())
        GTEST_SKIP() << "WINEPREFIX is not set";
    bool madeUnc = CreateDirectoryA(unc.c_str(), nullptr) != 0;
    std::string server = "tkmkdir" + std::to_string(GetCurrentProcessId());
    std::string serverFolder = unc + "\\" + server;
    ASSERT_FALSE(IsFolder(serverFolder));
    struct Cleanup {
        std::string serverFolder, unc;
        bool madeUnc;
        ~Cleanup()
        {
            RemoveTree(serverFolder);
            if (madeUnc)
                RemoveDirectoryA(unc.c_str());
        }
    } cleanup{serverFolder, unc, madeUnc};

    char buffer[MAX_PATH];
    std::string missingServer = "\\\\" + server + "\\share\\a\\b";
    strcpy(buffer, missingServer.c_str());
    EXPECT_EQ(MakeDirPath(buffer), -1);
    EXPECT_STREQ(buffer, missingServer.c_str());
    EXPECT_FALSE(IsFolder(serverFolder)) << "the name was split above its share";

    // With the share in place, the levels below it are created.
    ASSERT_TRUE(CreateDirectoryA(serverFolder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((serverFolder + "\\share").c_str(), nullptr));
    std::string below = "\\\\" + server + "\\share\\x/y";
    strcpy(buffer, below.c_str());
    EXPECT_EQ(MakeDirPath(buffer), 0);
    EXPECT_TRUE(IsFolder(serverFolder + "\\share\\x\\y"));
}
