// DeleteKeyTree at the edge of its 512-byte buffers, with double-byte key names in code page 932:
// a name of N characters has 2N bytes, so a child path passes 511 bytes while Wine's ANSI calls
// still take it (they count characters).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "shellext/registration.h"
#include "tests/support/registry_fixture.h"

namespace {
// "ア" in code page 932: one character, two bytes.
std::string Katakana(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "\x83\x41";
    return text;
}
}  // namespace

TEST(DeleteKeyTreeDbcs, AChildPathOf511BytesIsDeletedOneOf512FailsAndKeepsTheKeys)
{
    ASSERT_EQ(GetACP(), 932u) << "the test runs in code page 932";
    char ownName[64];
    wsprintfA(ownName, "Software\\TkShlDbcs%lu", GetCurrentProcessId());
    std::string own = ownName;
    // The subkey is relative to an opened key, so the paths are the subkey and the child alone.
    const std::string subkey = Katakana(128);  // 256 bytes
    static const struct {
        const char *name;
        std::string child;  // subkey + "\" + child
        LONG status;
    } cases[] = {
        {"511 bytes", Katakana(127), ERROR_SUCCESS},
        {"512 bytes", Katakana(127) + "a", ERROR_FILENAME_EXCED_RANGE},
        {"a child of 255 characters, 510 bytes", Katakana(255), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestKeys keys(HKEY_CURRENT_USER);
        ASSERT_TRUE(keys.Create(own + "\\" + subkey + "\\" + c.child));
        HKEY root = OpenKeyPath(HKEY_CURRENT_USER, own);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(DeleteKeyTree(root, subkey.c_str()), c.status);
        if (c.status == ERROR_SUCCESS) {
            EXPECT_FALSE(RegistryKeyExists(root, subkey));
        } else {
            EXPECT_TRUE(RegistryKeyExists(root, subkey + "\\" + c.child)) << "the key whose path does not fit stays";
            EXPECT_TRUE(RegistryKeyExists(root, subkey)) << "and its parent";
        }
        RegCloseKey(root);
    }
}
