// Name scanners in the double-byte code page 932, where a trail byte may have the backslash's value.
// ctest runs this executable with LANG=ja_JP.UTF-8, which gives the Wine process code page 932.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

#include "common/names.h"

namespace {
// 0x83 0x5C is one double-byte character (katakana "so") whose trail byte has the value of a backslash.
const char so[] = "\x83\x5C";
}

TEST(DoubleByteScanners, RunInCodePage932)
{
    ASSERT_EQ(GetACP(), 932u) << "the test needs the Japanese ANSI code page";
    EXPECT_TRUE(IsDBCSLeadByte(0x83));
}

TEST(DoubleByteScanners, TrailByteIsNoSeparator)
{
    ASSERT_EQ(GetACP(), 932u);
    std::string name = std::string("C:\\Apps\\") + so;  // C:\Apps\<so>
    EXPECT_EQ(FindLastSeparator(name.c_str()), name.c_str() + 7);
    EXPECT_EQ(FindLastChar(name.c_str(), '\\'), name.c_str() + 7);
    EXPECT_EQ(LastChar(name.c_str()), name.c_str() + 8);

    std::string noSeparator = std::string("x") + so + "y";
    EXPECT_EQ(*FindSeparator(noSeparator.c_str()), '\0');
    EXPECT_EQ(FindLastSeparator(noSeparator.c_str()), nullptr);
    EXPECT_EQ(*FindChar(noSeparator.c_str(), 0x5C), '\0');
    // A real backslash after the character is found.
    std::string after = std::string(so) + "\\z";
    EXPECT_EQ(FindSeparator(after.c_str()), after.c_str() + 2);
}

TEST(DoubleByteScanners, EnsureTrailingSlashAppendsAfterADoubleByteCharacter)
{
    ASSERT_EQ(GetACP(), 932u);
    char buffer[32];
    strcpy(buffer, "C:\\");
    strcat(buffer, so);
    EnsureTrailingSlash(buffer);
    EXPECT_EQ(std::string(buffer), std::string("C:\\") + so + "\\");
}

// Drive V: of the test prefix is labelled TARVIK followed by katakana "ko" (0x83 0x52 in code page
// 932, see scripts/wine-prefix.sh): its last byte has the value of "R", its last character is not R.
#include "setup/run.h"
#include "setup/setup_state.h"

TEST(DoubleByteScanners, AVolumeLabelEndingInATrailByteOfRDoesNotMatch)
{
    ASSERT_EQ(GetACP(), 932u);
    char label[64] = "";
    ASSERT_TRUE(GetVolumeInformationA("V:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
        << "drive V: is missing; scripts/wine-prefix.sh maps it";
    ASSERT_STREQ(label, "TARVIK\x83\x52");
    lstrcpyA(setupState.sourceDir, "V:\\kit\\");
    EXPECT_EQ(VolumeLabelMatches(), 0);
}

// A companion file's last character is replaced by character, not by byte: a name that ends in a
// double-byte character loses both of its bytes.
#include "progress/companion.h"

TEST(DoubleByteScanners, ALastCharReplacesAWholeDoubleByteCharacter)
{
    ASSERT_EQ(GetACP(), 932u);
    const std::string source = std::string("READ") + so;
    CompanionFile row = {source.c_str(), '_'};
    char name[MAX_PATH];
    CompanionDestinationName(row, name);
    EXPECT_EQ(std::string(name), "READ_");
}
