// The one test of a name in the install folder, on real files, folders and links under Wine: what
// may be moved or deleted by its name, and what must never be.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "setup/name_rule.h"
#include "tests/support/host_program.h"
#include "tests/support/temp_dir.h"

TEST(NameRule, OnlyAPlainFileOfTheFolderUnderItsOwnNameIsPlain)
{
    TempDir folder, outside;
    ASSERT_TRUE(WriteFileBytes(folder / "plain.txt", "plain"));
    ASSERT_TRUE(WriteFileBytes(folder / "target.txt", "target"));
    ASSERT_TRUE(CreateDirectoryA((folder / "sub").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(outside / "secret.txt", "secret"));
    ASSERT_TRUE(WriteFileBytes(folder / "linked.txt", "one of two names"));
    ASSERT_TRUE(CreateHardLinkA((outside / "second-name.txt").c_str(), (folder / "linked.txt").c_str(), nullptr));
    ASSERT_TRUE(PlantLink(outside / "secret.txt", folder / "to-outside-file.txt"));
    ASSERT_TRUE(PlantLink(outside.Path().substr(0, outside.Path().size() - 1), folder / "to-outside-folder"));
    ASSERT_TRUE(PlantLink(folder / "target.txt", folder / "to-sibling.txt"));
    static const struct {
        const char *name;
        NameStanding file;    // ExamineName
        NameStanding folder;  // ExamineFolder
    } cases[] = {
        {"absent.txt", NAME_ABSENT, NAME_ABSENT},
        {"plain.txt", NAME_PLAIN, NAME_NOT_PLAIN},
        {"sub", NAME_NOT_PLAIN, NAME_PLAIN},
        {"linked.txt", NAME_NOT_PLAIN, NAME_NOT_PLAIN},           // a hard link
        {"to-outside-file.txt", NAME_NOT_PLAIN, NAME_NOT_PLAIN},  // final path outside
        {"to-outside-folder", NAME_NOT_PLAIN, NAME_NOT_PLAIN},
        {"to-sibling.txt", NAME_NOT_PLAIN, NAME_NOT_PLAIN},       // final path under another name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExamineName(folder.Path().c_str(), (folder / c.name).c_str()), c.file);
        EXPECT_EQ(ExamineFolder(folder.Path().c_str(), (folder / c.name).c_str()), c.folder);
        // The kept handle: the plain file itself, open; none for anything else.
        HANDLE kept = nullptr;
        EXPECT_EQ(ExamineNameKept(folder.Path().c_str(), (folder / c.name).c_str(), &kept), c.file);
        if (c.file != NAME_PLAIN) {
            EXPECT_EQ(kept, INVALID_HANDLE_VALUE);
            continue;
        }
        ASSERT_NE(kept, INVALID_HANDLE_VALUE);
        BY_HANDLE_FILE_INFORMATION held, named;
        EXPECT_TRUE(GetFileInformationByHandle(kept, &held));
        EXPECT_TRUE(CloseHandle(kept));
        HANDLE file = CreateFileA((folder / c.name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(GetFileInformationByHandle(file, &named));
        CloseHandle(file);
        EXPECT_EQ(held.nFileIndexLow, named.nFileIndexLow);
        EXPECT_EQ(held.nFileIndexHigh, named.nFileIndexHigh);
    }
    for (const char *link : {"to-outside-file.txt", "to-outside-folder", "to-sibling.txt"})
        EXPECT_TRUE(RemoveLink(folder / link)) << link;
}
