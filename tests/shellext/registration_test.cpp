// DeleteKeyTree and RemoveShellRegistration on real keys of the prefix's registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "shellext/registration.h"
#include "tests/support/registry_fixture.h"

namespace {
// A key of the test's own under HKEY_CURRENT_USER.
std::string OwnKey()
{
    char name[64];
    wsprintfA(name, "Software\\TkShlTest%lu", GetCurrentProcessId());
    return name;
}

// The eight class identifiers from the build setting, by the last digit of their first group.
std::string ClassKey(char digit)
{
    std::string id = TK_SHELLEXT_CLSID;
    id[8] = digit;
    return "CLSID\\" + id;
}

const char *const handlerKeys[] = {
    "Tarvik\\shellex\\DropHandler",
    "Directory\\shellex\\DragDropHandlers\\Tarvik",
    "Drive\\shellex\\DragDropHandlers\\Tarvik",
    "Folder\\shellex\\DragDropHandlers\\Tarvik",
    "*\\shellex\\ContextMenuHandlers\\Tarvik",
    "Folder\\shellex\\ContextMenuHandlers\\Tarvik",
    "Directory\\shellex\\ContextMenuHandlers\\Tarvik",
    ".ZIP\\ShellEx\\{00021500-0000-0000-c000-000000000046}",
};
}  // namespace

TEST(DeleteKeyTree, AMissingKeyGivesTheOpenFailureAndDeletesNothing)
{
    TestKeys keys(HKEY_CURRENT_USER);
    std::string root = OwnKey();
    ASSERT_TRUE(keys.Create(root + "\\Sibling"));
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, (root + "\\Missing").c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, root + "\\Sibling"));
}

TEST(DeleteKeyTree, DeletesAThreeLevelTreeWithItsValues)
{
    TestKeys keys(HKEY_CURRENT_USER);
    std::string root = OwnKey();
    for (const char *path : {"\\Top\\A\\A1", "\\Top\\A\\A2", "\\Top\\B\\B1", "\\Top\\C", "\\Kept\\X"})
        ASSERT_TRUE(keys.Create(root + path));
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, (root + "\\Top").c_str()), ERROR_SUCCESS);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, root + "\\Top"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, root + "\\Kept\\X")) << "a sibling tree stays";
}

// Key names of 255 characters, two levels deep: a careless buffer of MAX_PATH for the child's
// path would be overrun. The deletion fails (Wine's ANSI calls take no path above 256 characters;
// on Windows the third level's path passes 511 characters) and leaves the keys where they were.
// The exact 511/512 boundary is reached with double-byte names (registration_dbcs_test.cpp).
TEST(DeleteKeyTree, LongKeyNamesFailWithoutOverrunAndKeepTheTree)
{
    TestKeys keys(HKEY_CURRENT_USER);
    std::string root = OwnKey();
    std::string levelOne = root + "\\" + std::string(255, 'F');
    std::string levelTwo = levelOne + "\\" + std::string(255, 'S');
    ASSERT_TRUE(keys.Create(levelTwo));
    ASSERT_TRUE(keys.Create(root + "\\Short"));
    LONG status = DeleteKeyTree(HKEY_CURRENT_USER, root.c_str());
    EXPECT_NE(status, ERROR_SUCCESS);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, levelTwo));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, levelOne));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, root));
}

// A key that cannot be opened for deletion (its DACL grants only reading) keeps its parent; the
// deletion stops there and reports the failure.
TEST(DeleteKeyTree, StopsAtAKeyThatCannotBeDeleted)
{
    TestKeys keys(HKEY_CURRENT_USER);
    std::string root = OwnKey();
    ASSERT_TRUE(keys.Create(root + "\\Top\\Locked\\Inner"));
    ASSERT_TRUE(keys.Create(root + "\\Top\\Open"));
    NarrowedKeyDacl locked(HKEY_CURRENT_USER, root + "\\Top\\Locked", KEY_READ);
    ASSERT_TRUE(locked.Applied());

    LONG status = DeleteKeyTree(HKEY_CURRENT_USER, (root + "\\Top").c_str());
    EXPECT_EQ(status, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, root + "\\Top\\Locked\\Inner"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, root + "\\Top"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, root + "\\Top\\Open")) << "the deletion stopped at the first failure";

}

TEST(RemoveShellRegistration, DeletesTheClassAndHandlerKeysAndLeavesTheirParents)
{
    TestKeys keys(HKEY_CLASSES_ROOT);
    for (char digit = '0'; digit <= '7'; ++digit) {
        ASSERT_TRUE(keys.Create(ClassKey(digit) + "\\InprocServer32"));
        ASSERT_TRUE(keys.Create(ClassKey(digit) + "\\shellex\\MayChangeDefaultMenu"));
    }
    for (const char *handler : handlerKeys)
        ASSERT_TRUE(keys.Create(std::string(handler) + "\\Sub"));
    // Neighbours that are not the shell extension's.
    const std::string neighbours[] = {
        ClassKey('8'),
        ClassKey('F'),
        "Tarvik\\shellex\\PropertySheetHandlers",
        "*\\shellex\\ContextMenuHandlers\\TarvikOther",
        ".ZIP\\ShellEx\\{00021500-0000-0000-c000-000000000047}",
    };
    for (const std::string &key : neighbours)
        ASSERT_TRUE(keys.Create(key));

    EXPECT_EQ(RemoveShellRegistration(), 1);

    for (char digit = '0'; digit <= '7'; ++digit)
        EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ClassKey(digit))) << digit;
    for (const char *handler : handlerKeys)
        EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, handler)) << handler;
    for (const char *parent : {"Tarvik", "Tarvik\\shellex", ".ZIP", ".ZIP\\ShellEx", "Directory\\shellex\\DragDropHandlers",
                               "*\\shellex\\ContextMenuHandlers", "CLSID"})
        EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, parent)) << parent;
    for (const std::string &key : neighbours)
        EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, key)) << key;
}

TEST(RemoveShellRegistration, OnAMachineWithoutTheRegistrationsChangesNothingAndReturns1)
{
    for (char digit = '0'; digit <= '7'; ++digit)
        ASSERT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ClassKey(digit)));
    TestKeys keys(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(keys.Create("Tarvik\\shellex"));
    ASSERT_TRUE(keys.Create(".ZIP\\ShellEx"));
    EXPECT_EQ(RemoveShellRegistration(), 1);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Tarvik\\shellex"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, ".ZIP\\ShellEx"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "CLSID"));
}

// A class key that cannot be deleted is passed over: the keys after it in the list still go.
TEST(RemoveShellRegistration, GoesOnAfterAKeyThatCannotBeDeleted)
{
    TestKeys keys(HKEY_CLASSES_ROOT);
    for (char digit = '0'; digit <= '7'; ++digit)
        ASSERT_TRUE(keys.Create(ClassKey(digit) + "\\InprocServer32"));
    ASSERT_TRUE(keys.Create(handlerKeys[0]));
    std::string lockedPath = ClassKey('4') + "\\InprocServer32";
    NarrowedKeyDacl locked(HKEY_CLASSES_ROOT, lockedPath, KEY_READ);
    ASSERT_TRUE(locked.Applied());

    EXPECT_EQ(RemoveShellRegistration(), 1);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, lockedPath));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, ClassKey('4'))) << "the parent of the key that stayed";
    for (char digit : {'5', '6', '7', '0', '1', '2', '3'})
        EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ClassKey(digit))) << digit;
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, handlerKeys[0]));

}
