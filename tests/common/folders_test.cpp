// MakeDirPath: missing levels created, existing folders and roots refused, the buffer restored.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

#include "common/folders.h"
#include "tests/support/temp_dir.h"

namespace {
bool IsFolder(const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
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
