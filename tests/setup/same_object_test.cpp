// IsSameFolder and IsSameFile on real folders and files under Wine: one object under every spelling
// a user can type (slashes, "\.", a trailing dot, "sub\..", a short name, the second drive letter W:
// that the test prefix maps to the folder of M:), and never two objects, nor one that is missing.
// Each case also by the full long paths alone, as on Windows 95 to ME, which open no folder: there a
// second drive letter or a hard link is not known for the object itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/same_object.h"
#include "tests/support/file_holder.h"
#include "tests/support/temp_dir.h"

namespace {
std::string ShortName(const std::string &path)
{
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    return length && length < sizeof shortPath ? std::string(shortPath) : path;
}

struct Case {
    const char *name;
    std::string a, b;
    bool same;        // by identity
    bool sameByPath;  // by the full long paths alone
};

// Each case both ways round, by identity and by the paths alone.
void ExpectEachCase(const std::vector<Case> &cases, bool (*isSame)(const char *, const char *))
{
    for (bool identity : {true, false}) {
        UseFileIdentity(identity);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << (identity ? "" : "by path: ") << c.name << ": " << c.a << " and " << c.b);
            bool same = identity ? c.same : c.sameByPath;
            EXPECT_EQ(isSame(c.a.c_str(), c.b.c_str()), same);
            EXPECT_EQ(isSame(c.b.c_str(), c.a.c_str()), same) << "the other way round";
        }
    }
    UseFileIdentity(true);
}
}  // namespace

TEST(SameObject, AFolderIsItselfUnderEverySpelling)
{
    TempDir onM("M:\\");
    ASSERT_EQ(onM.Path().compare(0, 3, "M:\\"), 0) << onM.Path();
    std::string folder = onM / "Medium Folder";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder + "\\sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((onM / "Other").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(onM / "a file", "x"));
    TempDir elsewhere;  // on C:, with the same name beside it
    ASSERT_TRUE(CreateDirectoryA((elsewhere / "Medium Folder").c_str(), nullptr));
    std::string shortName = ShortName(folder);
    ASSERT_NE(shortName, folder) << "Wine makes short names";
    const std::vector<Case> cases = {
        {"the same text", folder, folder, true, true},
        {"another case", folder, onM / "MEDIUM FOLDER", true, true},
        {"a trailing backslash", folder, folder + "\\", true, true},
        {"forward slashes", folder, Slashed(folder), true, true},
        {"a trailing backslash and dot", folder, folder + "\\.", true, true},
        {"a trailing dot", folder, folder + ".", true, true},
        {"into a sub-folder and back", folder, folder + "\\sub\\..", true, true},
        {"the short name", folder, shortName, true, true},
        {"the second drive letter", folder, "W:" + folder.substr(2), true, false},
        {"the drive's root under both letters", "M:\\", "W:\\", true, false},
        {"its parent", folder, onM.Path(), false, false},
        {"a sibling", folder, onM / "Other", false, false},
        {"its sub-folder", folder, folder + "\\sub", false, false},
        {"the same name on another drive", folder, elsewhere / "Medium Folder", false, false},
        {"a file", folder, onM / "a file", false, false},
        {"a folder that does not exist, the same text", onM / "Missing", onM / "Missing", false, false},
        {"a folder that does not exist yet", folder, folder + "\\New", false, false},
    };
    ExpectEachCase(cases, IsSameFolder);
}

TEST(SameObject, AFileIsItselfThroughALinkAndNeverItsCopy)
{
    TempDir onM("M:\\");
    std::string file = onM / "README.TXT";
    ASSERT_TRUE(WriteFileBytes(file, "the medium's own file"));
    ASSERT_TRUE(WriteFileBytes(onM / "copy.txt", "the medium's own file"));
    ASSERT_TRUE(CreateHardLinkA((onM / "linked.txt").c_str(), file.c_str(), nullptr));
    // Held open without sharing by another program, as a medium's file may be by a virus scanner.
    ASSERT_TRUE(WriteFileBytes(onM / "held.txt", "held"));
    FileHolder holder(onM / "held.txt");
    ASSERT_TRUE(holder.Holding());
    const std::vector<Case> cases = {
        {"the same text", file, file, true, true},
        {"forward slashes", file, Slashed(file), true, true},
        {"the second drive letter", file, "W:" + file.substr(2), true, false},
        {"a hard link", file, onM / "linked.txt", true, false},
        {"a held file under the second drive letter", onM / "held.txt", "W:" + (onM / "held.txt").substr(2), true, false},
        {"a copy of the same bytes", file, onM / "copy.txt", false, false},
        {"a file that does not exist", file, onM / "missing.txt", false, false},
        {"its folder", file, onM.Path(), false, false},
    };
    ExpectEachCase(cases, IsSameFile);
}
