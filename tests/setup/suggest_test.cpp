// The install-folder suggestion on a real registry, win.ini and folders with the short names that
// Wine makes; and the long-name expansion of paths on disk and on a network share.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/old_copy.h"
#include "setup/setup_state.h"
#include "setup/suggest.h"
#include "setup/trace.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/temp_dir.h"

namespace {
// Relative to HKEY_LOCAL_MACHINE. SetUp requires the key to exist, because the tests replace or
// remove only its ProgramFilesDir value.
const char currentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
// Relative to HKEY_CLASSES_ROOT. The command line is this key's unnamed default value, which is
// what RegSetValueA and RegQueryValueA work on.
const char commandKey[] = "Tarvik\\shell\\open\\command";

// The path must exist already, or GetShortPathNameA returns 0 and the result is empty. A buffer
// that is too small makes it return the size needed, so a length of sizeof shortPath or more also
// counts as a failure.
std::string ShortName(const std::string &path)
{
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    return length && length < sizeof shortPath ? shortPath : "";
}

// Shared by the tests of this file that set the trace hook. Nothing empties it between tests, so
// each of them clears it before the hook goes in.
std::vector<std::string> traced;
void Record(const char *line)
{
    traced.push_back(line);
}

// Owns, for one test, the three places the suggestion reads: the Program Files value, the
// association's command and win.ini's "zip" entry. Each is saved first and put back at the end.
class SuggestTest : public testing::Test {
protected:
    // Saves the state before changing it, then leaves the test with no association and no win.ini
    // entry. The Program Files value stays as the machine has it until the test sets or removes
    // it.
    void SetUp() override
    {
        ASSERT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, currentVersionKey));
        programFiles.reset(new SavedRegistryValue(HKEY_LOCAL_MACHINE, currentVersionKey, "ProgramFilesDir"));

        // Outermost key first: index 0 is Tarvik, index 2 is open. This must come before
        // ClearAssociation, which reads these flags to decide which parents it may delete.
        for (const char *name : {"Tarvik", "Tarvik\\shell", "Tarvik\\shell\\open"})
            hadParents.push_back(RegistryKeyExists(HKEY_CLASSES_ROOT, name));
        if (RegistryKeyExists(HKEY_CLASSES_ROOT, commandKey)) {
            char value[1024];
            LONG length = sizeof value;
            hadCommand = RegQueryValueA(HKEY_CLASSES_ROOT, commandKey, value, &length) == ERROR_SUCCESS;
            savedCommand = hadCommand ? value : "";
        }
        ClearAssociation();

        char zip[1024];
        // The default "\x01" stands for "no entry". With an empty default, an entry that exists
        // but is empty would look the same as a missing one, and TearDown could not put back the
        // right one.
        GetProfileStringA("extensions", "zip", "\x01", zip, sizeof zip);
        hadZip = lstrcmpA(zip, "\x01") != 0;
        savedZip = zip;
        // A null string deletes the entry rather than emptying it.
        WriteProfileStringA("extensions", "zip", nullptr);

        // C:\Tarvik lies outside the temporary folder, so a real one has to be noticed here. The
        // flag keeps the tests from writing into it and TearDown from deleting it.
        hadCTarvik = Exists("C:\\Tarvik");
    }
    void TearDown() override
    {
        // Destroying the saver puts the machine's own Program Files value back.
        programFiles.reset();
        // The test's command goes first, so a machine that had none ends with none. Where there
        // was one, SetAssociation then creates the command key again with the saved text.
        ClearAssociation();
        if (hadCommand)
            SetAssociation(savedCommand.c_str());
        WriteProfileStringA("extensions", "zip", hadZip ? savedZip.c_str() : nullptr);
        if (!hadCTarvik)
            RemoveTree("C:\\Tarvik");
    }

    void SetProgramFiles(const std::string &value) { ASSERT_TRUE(programFiles->Set(value)); }
    // Chosen for a literal nullptr, which would otherwise go to the std::string overload and build
    // a string from a null pointer.
    void SetProgramFiles(std::nullptr_t) { programFiles->Remove(); }
    // RegSetValueA creates the missing keys on the way to commandKey, so this works straight after
    // ClearAssociation. A failed assertion returns from this helper only; the calling test
    // continues.
    void SetAssociation(const char *command)
    {
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, commandKey, REG_SZ, command, lstrlenA(command)), ERROR_SUCCESS);
    }
    // Removes the command key and the parents that this test created.
    void ClearAssociation()
    {
        // The deepest key goes first, because RegDeleteKeyA refuses a key that still has subkeys.
        RegDeleteKeyA(HKEY_CLASSES_ROOT, commandKey);
        const char *parents[] = {"Tarvik\\shell\\open", "Tarvik\\shell", "Tarvik"};
        // The two lists run in opposite directions, hence 2 - i: for i = 0 the key is open and its
        // flag is hadParents[2]; for i = 2 it is Tarvik with hadParents[0].
        for (int i = 0; i < 3; ++i)
            if (!hadParents[2 - i])
                RegDeleteKeyA(HKEY_CLASSES_ROOT, parents[i]);
    }
    // Starts from a reset state, so a test can call it repeatedly and no folder from an earlier
    // call remains. The folder is returned as a copy, since the next call changes setupState.
    std::string Suggest()
    {
        ResetSetupState();
        SuggestInstallFolder();
        return setupState.suggestedDir;
    }
    // CreateDirectoryA makes only the last part of a path, so a nested folder needs its parent
    // made first.
    std::string MakeFolder(const std::string &name)
    {
        std::string path = temp / name;
        CreateDirectoryA(path.c_str(), nullptr);
        return path;
    }

    TempDir temp;
    // A pointer, so that the value is saved in SetUp and put back in TearDown rather than when the
    // fixture object is built and destroyed.
    std::unique_ptr<SavedRegistryValue> programFiles;
    std::vector<bool> hadParents;
    bool hadCommand = false;
    std::string savedCommand;
    bool hadZip = false;
    std::string savedZip;
    bool hadCTarvik = false;
};
}  // namespace

// Follows one folder through three states: empty, with TARVIK32.EXE, and with tarvik.exe. Only the
// last one moves the suggestion to the sibling folder Tarvik32, so the 16-bit copy is not
// installed over.
TEST_F(SuggestTest, TheProgramFilesFolderAndItsSixteenBitCopy)
{
    std::string programFiles = MakeFolder("Program Files");
    MakeFolder("Program Files\\Tarvik");
    SetProgramFiles(programFiles);
    EXPECT_EQ(Suggest(), programFiles + "\\Tarvik");
    ASSERT_TRUE(WriteFileBytes(programFiles + "\\Tarvik\\TARVIK32.EXE", "the 32-bit program does not count"));
    EXPECT_EQ(Suggest(), programFiles + "\\Tarvik");
    ASSERT_TRUE(WriteFileBytes(programFiles + "\\Tarvik\\tarvik.exe", "MZ 16-bit"));
    EXPECT_EQ(Suggest(), programFiles + "\\Tarvik32");

    SetProgramFiles(programFiles + "\\");
    EXPECT_EQ(Suggest(), programFiles + "\\\\Tarvik32") << "the value's own backslash stays";
    std::string shortForm = ShortName(programFiles);
    // Without a differing short form, the last check could not tell an unexpanded path from an
    // expanded one.
    ASSERT_NE(shortForm, programFiles) << "Wine gives the folder a short name";
    SetProgramFiles(shortForm);
    EXPECT_EQ(Suggest(), shortForm + "\\Tarvik32") << "without an association no long names";
}

// A missing value and one that is too long are treated alike: GetProgramFilesDir returns 0, leaves
// the caller's buffer untouched, and the suggestion falls back to C:\Tarvik.
TEST_F(SuggestTest, WithoutAProgramFilesValueCTarvik)
{
    SetProgramFiles(nullptr);
    char buffer[MAX_PATH] = "unchanged";
    EXPECT_EQ(GetProgramFilesDir(buffer), 0);
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_EQ(Suggest(), "C:\\Tarvik");
    SetProgramFiles(std::string(200, 'P'));  // 201 bytes with the terminator: over the limit
    EXPECT_EQ(GetProgramFilesDir(buffer), 0);
    EXPECT_EQ(Suggest(), "C:\\Tarvik");
    // The 16-bit check on the fallback folder needs a real file on drive C:, so it runs only where
    // the machine has no C:\Tarvik of its own. TearDown removes the folder.
    if (!hadCTarvik) {
        CreateDirectoryA("C:\\Tarvik", nullptr);
        ASSERT_TRUE(WriteFileBytes("C:\\Tarvik\\TARVIK.EXE", "MZ 16-bit"));
        EXPECT_EQ(Suggest(), "C:\\Tarvik32");
    }
    SetProgramFiles(std::string(199, 'P'));  // 200 bytes: fits
    EXPECT_EQ(GetProgramFilesDir(buffer), 1);
    EXPECT_EQ(std::string(buffer), std::string(199, 'P'));
}

TEST_F(SuggestTest, TheAssociationsFolder)
{
    std::string programFiles = MakeFolder("Program Files");
    SetProgramFiles(programFiles);
    std::string installed = MakeFolder("Tarvik Install");
    std::string installedShort = ShortName(installed);
    ASSERT_NE(installedShort, installed);
    std::string oldCopy = MakeFolder("Old");
    ASSERT_TRUE(WriteFileBytes(oldCopy + "\\tarvik.exe", "MZ 16-bit"));
    // This folder exists and holds no 16-bit program, so its case below cannot end in step5 for
    // either of those reasons.
    MakeFolder("Old Apps");
    std::string kit = MakeFolder("Tarvik Kit");
    std::string kitShort = ShortName(kit);
    ASSERT_NE(kitShort, kit);
    // The suggestion that remains whenever the association is not taken.
    std::string step5 = programFiles + "\\Tarvik";

    // In the first row the quoted command yields the folder installedShort, which is then expanded
    // to installed. The last row is taken because a server and share are absolute; being all root,
    // it has nothing to expand and stays as it is.
    static const struct {
        const char *name;
        std::string classCommand;  // empty: no value
        std::string winIniZip;     // empty: no entry
        std::string expected;
    } cases[] = {
        {"quoted short path with a quoted argument", "\"" + installedShort + "\\TARVIK32.EXE\" \"%1\"", "", installed},
        {"unquoted path with spaces and no argument", temp / "Old Apps\\TARVIK32.EXE", "", step5},
        {"the 16-bit program", oldCopy + "\\TARVIK.EXE \"%1\"", "", step5},
        {"another program in a Tarvik folder", installedShort + "\\unzip32.exe %1", "", step5},
        {"a name that only begins like tarvik", "\"" + installedShort + "\\TARVIKXX.EXE\" \"%1\"", "", installed},
        {"win.ini when the class registry has none", "", kitShort + "\\TARVIK32.EXE ^.zip", kit},
        {"the class registry before win.ini", "\"" + installedShort + "\\TARVIK32.EXE\" \"%1\"",
         kitShort + "\\TARVIK32.EXE ^.zip", installed},
        {"a command without a separator", "TARVIK32.EXE %1", "", step5},
        // Only an absolute folder is taken; a relative one would be read from the current folder.
        {"a relative folder", "sub\\TARVIK32.EXE %1", "", step5},
        {"a folder two levels up", "..\\..\\windows\\tarvik32.exe", "", step5},
        {"a folder relative to a drive's current folder", "C:foo\\TARVIK32.EXE %1", "", step5},
        {"a folder below the current drive's root", "\\foo\\TARVIK32.EXE %1", "", step5},
        {"a server without a share", "\\\\nosuchserver\\TARVIK32.EXE %1", "", step5},
        {"a server and a share", "\\\\.\\C:\\TARVIK32.EXE %1", "", "\\\\.\\C:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the command of the previous case, so that an empty classCommand means a missing
        // key and not a leftover one.
        ClearAssociation();
        if (!c.classCommand.empty())
            SetAssociation(c.classCommand.c_str());
        WriteProfileStringA("extensions", "zip", c.winIniZip.empty() ? nullptr : c.winIniZip.c_str());
        char association[300];
        GetZipAssociation(association, sizeof association);
        // The class registry's command wins, and win.ini's entry is used only when there is none.
        // Checking this apart from the suggestion shows which of the two steps broke.
        EXPECT_EQ(std::string(association), c.classCommand.empty() ? c.winIniZip : c.classCommand);
        EXPECT_EQ(Suggest(), c.expected);
    }
}

// The associated folder is refused for its 16-bit program, yet the long-name step still runs, now
// on the Program Files suggestion. Program Files\Tarvik must exist for this, since the expansion
// fails on a missing component.
TEST_F(SuggestTest, AnAssociationStillTurnsTheEarlierSuggestionLong)
{
    std::string programFiles = MakeFolder("Program Files");
    MakeFolder("Program Files\\Tarvik");
    SetProgramFiles(ShortName(programFiles));
    std::string oldCopy = MakeFolder("Old");
    ASSERT_TRUE(WriteFileBytes(oldCopy + "\\TARVIK.EXE", "MZ 16-bit"));
    SetAssociation((oldCopy + "\\TARVIK.EXE %1").c_str());
    EXPECT_EQ(Suggest(), programFiles + "\\Tarvik");
}

TEST_F(SuggestTest, TracesItsSteps)
{
    std::string programFiles = MakeFolder("Program Files");
    SetProgramFiles(programFiles);
    std::string installed = MakeFolder("Tarvik Install");
    std::string installedShort = ShortName(installed);
    SetAssociation(("\"" + installedShort + "\\TARVIK32.EXE\" \"%1\"").c_str());
    traced.clear();
    SetTraceHook(Record);
    Suggest();
    SetTraceHook(nullptr);
    std::string step5 = programFiles + "\\Tarvik";
    // The associated folder appears in its short form up to the last line; only the expansion at
    // the end turns it long.
    const std::vector<std::string> expected = {
        "Getting Program Files Directory",
        "In get program files directory",
        "Program Files Directory is: " + programFiles,
        "Will suggest " + step5 + " unless it contains a 16-bit version of Tarvik",
        "Checking for a 16 bit Tarvik file in " + step5,
        "No 16 bit Tarvik file found",
        "Will suggest " + step5,
        "See if we have an existing association",
        "Found Tarvik as the associated .zip program",
        "Checking for a 16 bit Tarvik file in " + installedShort,
        "No 16 bit Tarvik file found",
        "Will Suggest " + installedShort + " as the install folder now",
        "Getting longname of install folder",
        "zero out memory for storing longname",
        "Longname is " + installed,
    };
    size_t next = 0;
    for (const std::string &line : traced)
        if (next < expected.size() && line == expected[next])
            ++next;
    EXPECT_EQ(next, expected.size()) << "missing or out of order: " << (next < expected.size() ? expected[next] : "");
}

// The result is 1 when no such file is found and 0 when there is one. The folder is tried with a
// backslash, a slash and no separator at its end.
TEST(HasNo16BitCopy, LooksForTarvikExeInAnyCase)
{
    TempDir temp;
    EXPECT_EQ(HasNo16BitCopy(""), 1) << "an empty folder text";
    EXPECT_EQ(HasNo16BitCopy(temp.Path().c_str()), 1);
    ASSERT_TRUE(WriteFileBytes(temp / "TarVik.Exe", "MZ"));
    // TempDir's path ends in a backslash, which is dropped here.
    std::string withoutSlash = temp.Path().substr(0, temp.Path().size() - 1);
    EXPECT_EQ(HasNo16BitCopy(temp.Path().c_str()), 0);
    EXPECT_EQ(HasNo16BitCopy(withoutSlash.c_str()), 0);
    EXPECT_EQ(HasNo16BitCopy((withoutSlash + "/").c_str()), 0);
}

namespace {
struct LongPathFixture {
    TempDir temp;
    std::string folder, file, shortFolder, shortFile;
    LongPathFixture()
    {
        folder = temp / "Long Folder Name";
        CreateDirectoryA(folder.c_str(), nullptr);
        file = folder + "\\Another Long Name.txt";
        WriteFileBytes(file, "text");
        // Asked for only after the folder and the file exist, because a missing path has no short
        // name.
        shortFolder = ShortName(folder);
        shortFile = ShortName(file);
    }
};

// limit counts characters without the terminator, hence the default of MAX_PATH - 1. A return of 0
// means failure; result is then not read, as it may hold nothing valid.
std::string Expand(const std::string &source, int limit = MAX_PATH - 1, int *length = nullptr)
{
    char result[1024];
    int n = ExpandLongPath(source.c_str(), result, limit);
    if (length)
        *length = n;
    return n ? std::string(result) : std::string("(failed)");
}

}  // namespace

TEST(ExpandLongPath, TurnsWinesShortNamesLong)
{
    LongPathFixture f;
    ASSERT_NE(f.shortFile, f.file) << "Wine makes short names";
    ASSERT_NE(f.shortFolder.find('~'), std::string::npos) << f.shortFolder;
    std::string tempNoSlash = f.temp.Path().substr(0, f.temp.Path().size() - 1);
    // The pattern *.TXT would match the fixture's file and ?.txt matches nothing there, yet both
    // come back as typed: a last part with wildcards is neither replaced nor required to match. In
    // the slash row, C:/ keeps its slash while the later ones become backslashes.
    static const struct {
        const char *name;
        std::string source;
        std::string expected;
    } cases[] = {
        {"a short file name", f.shortFile, f.file},
        {"a short folder name", f.shortFolder, f.folder},
        {"a long name stays", f.file, f.file},
        {"a drive root alone", "c:\\", "(failed)"},
        {"a path ending in a backslash", f.shortFolder + "\\", "(failed)"},
        {"a path ending in a backslash and a dot", f.shortFolder + "\\.", f.folder + "\\"},
        {"wildcards in the last part", f.shortFolder + "\\*.TXT", f.folder + "\\*.TXT"},
        {"a question mark in the last part", f.shortFolder + "\\?.txt", f.folder + "\\?.txt"},
        {"slashes become backslashes, the root keeps its own", Slashed(f.shortFile),
         f.file.substr(0, 2) + "/" + f.file.substr(3)},
        {"a component that does not exist", tempNoSlash + "\\Missing\\x.txt", "(failed)"},
        {"a last part that does not exist", f.shortFolder + "\\missing.txt", "(failed)"},
        {"a relative path", "Long Folder Name", "(failed)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ": " << c.source);
        int length = 0;
        std::string result = Expand(c.source, MAX_PATH - 1, &length);
        EXPECT_EQ(result, c.expected);
        // A failure gives length 0 but the eight-character text "(failed)", so the two are
        // compared only on success.
        if (length) {
            EXPECT_EQ(length, static_cast<int>(result.size()));
        }
    }
}

// A root of two separators, a server and a share, here the device form \\.\C: that names drive C:
// without a network (a share of its own would let any test create servers under the prefix).
TEST(ExpandLongPath, ANetworkRootStaysAsTyped)
{
    LongPathFixture f;
    // The substr(3) calls below cut off exactly "C:\", so the temporary folder has to be on that
    // drive.
    ASSERT_EQ(f.shortFolder.compare(0, 3, "C:\\"), 0) << f.shortFolder;
    std::string behindRoot = f.shortFolder.substr(3);
    std::string longBehindRoot = f.folder.substr(3);
    EXPECT_EQ(Expand("\\\\.\\C:\\" + behindRoot), "\\\\.\\C:\\" + longBehindRoot);
    EXPECT_EQ(Expand("\\\\.\\c:\\" + behindRoot), "\\\\.\\c:\\" + longBehindRoot) << "as typed";
    EXPECT_EQ(Expand("\\\\.\\C:"), "(failed)") << "a server and share alone";
}

// A path that is all root (a server and a share, a drive's root) has no component to expand: no
// search is made for it, which for a share would report the share's own name as a last part to
// append again (\\srv\share\share). The test prefix has no share whose search answers, so the
// trace shows what is searched.
TEST(ExpandLongPath, APathThatIsAllRootIsNotSearched)
{
    for (const char *root : {"\\\\.\\C:", "\\\\nosuchserver\\share", "//nosuchserver/share", "\\\\.\\C:\\", "c:\\", "c:"}) {
        SCOPED_TRACE(root);
        traced.clear();
        // The hook covers both calls, so a search made by either Expand or ToLongPath is seen.
        SetTraceHook(Record);
        std::string result = Expand(root);
        char path[MAX_PATH];
        lstrcpyA(path, root);
        ToLongPath(path);
        SetTraceHook(nullptr);
        EXPECT_EQ(result, "(failed)");
        EXPECT_STREQ(path, root) << "comes back unchanged";
        // This text must stay equal to the line traced for a search, or the loop would no longer
        // notice one.
        for (const std::string &line : traced) {
            EXPECT_NE(line, "get the file's longname") << "the root was searched";
        }
    }
}

TEST(ExpandLongPath, TheLengthRule)
{
    TempDir temp;
    std::string x = temp / std::string(100, 'x');
    std::string y = x + "\\" + std::string(100, 'y');
    std::string z = y + "\\z.txt";
    CreateDirectoryA(x.c_str(), nullptr);
    CreateDirectoryA(y.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(z, "z"));
    // The finished path is |x| + 107 characters, so the next assertion needs |x| to be at most
    // 152, which leaves 52 for the temporary folder. With a folder of 20, |x| is 120, the finished
    // path 227 and the rule 342.
    int finished = static_cast<int>(z.size());
    ASSERT_LE(finished, 259);
    // At the separator after Y, the result so far (up to X and a backslash) and the source up to Y
    // together need 2 * |x| + 102 characters: more than 259, although the finished long form fits.
    int rule = 2 * static_cast<int>(x.size()) + 102;
    ASSERT_GT(rule, 259);
    EXPECT_EQ(Expand(z, 259), "(failed)");
    EXPECT_EQ(Expand(z, rule), z);
    EXPECT_EQ(Expand(z, rule - 1), "(failed)") << "one short of the rule";

    // A short source whose long last part does not fit: the final length counts.
    std::string a = temp / "a";
    CreateDirectoryA(a.c_str(), nullptr);
    std::string longFile = a + "\\" + std::string(80, 'L') + ".txt";
    ASSERT_TRUE(WriteFileBytes(longFile, "b"));
    std::string shortFile = ShortName(longFile);
    ASSERT_LT(shortFile.size(), longFile.size());
    // Exactly n characters pass and n - 1 fail, which shows that the terminator is not counted in
    // the limit.
    int n = static_cast<int>(longFile.size());
    EXPECT_EQ(Expand(shortFile, n), longFile);
    EXPECT_EQ(Expand(shortFile, n - 1), "(failed)");
}

// ToLongPath works in the caller's buffer and returns that same pointer, so the return value does
// not tell success from failure.
TEST(ToLongPath, ReplacesThePathOnlyWhenTheExpansionSucceeds)
{
    LongPathFixture f;
    char path[MAX_PATH];
    lstrcpyA(path, f.shortFile.c_str());
    EXPECT_EQ(ToLongPath(path), path);
    EXPECT_EQ(std::string(path), f.file);
    // A trailing backslash makes the expansion fail, so the short form must come back whole and
    // not partly expanded.
    lstrcpyA(path, (f.shortFolder + "\\").c_str());
    ToLongPath(path);
    EXPECT_EQ(std::string(path), f.shortFolder + "\\");
}
