// Name scanners and the trailing-backslash rule in the single-byte code page of the test prefix.
#include <gtest/gtest.h>

#include <string.h>

#include "common/names.h"

namespace {
// Offset of a scanner's result in its name: -1 for none (null).
long OffsetIn(const char *name, const char *result)
{
    // A null result has no offset in the name, so it is told apart by -1; a result at the
    // terminator gives the length of the name.
    return result ? static_cast<long>(result - name) : -1;
}
}  // namespace

TEST(Scanners, FindTheirCharactersAndStopAtTheEnd)
{
    // The forward scanners report a miss by the terminator, the backward ones by null:
    // "readme.txt" has no separator, so the first gives 10 and the last gives -1. LastChar of an
    // empty name stays at its start. Both slashes count as separators, as in "dir.d\file.e/" with
    // 5 and 12.
    static const struct {
        const char *name;
        long separator, lastSeparator, firstDot, lastDot, lastChar;
    } cases[] = {
        // name                      first sep  last sep  first '.'  last '.'  last char
        {"",                         0,         -1,       0,         -1,       0},
        {"readme.txt",               10,        -1,       6,         6,        9},
        {"C:\\Program Files\\Tarvik", 2,         16,       23,        -1,       22},
        {"a/b\\c",                   1,         3,        5,         -1,       4},
        {"dir.d\\file.e/",           5,         12,       3,         10,       12},
        {"\\\\server\\share",        0,         8,        14,        -1,       13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OffsetIn(c.name, FindSeparator(c.name)), c.separator);
        EXPECT_EQ(OffsetIn(c.name, FindLastSeparator(c.name)), c.lastSeparator);
        EXPECT_EQ(OffsetIn(c.name, FindChar(c.name, '.')), c.firstDot);
        EXPECT_EQ(OffsetIn(c.name, FindLastChar(c.name, '.')), c.lastDot);
        EXPECT_EQ(OffsetIn(c.name, LastChar(c.name)), c.lastChar);
    }
}

TEST(Scanners, SearchingForZeroFindsNothing)
{
    const char *name = "abc";
    // The terminator is also where a failed search ends, so the result for zero looks the same as
    // a miss.
    EXPECT_EQ(FindChar(name, 0), name + 3);
    EXPECT_EQ(FindLastChar(name, 0), nullptr);
}

TEST(Scanners, ByteClassesAreAsciiOnly)
{
    // The bytes are passed as 0 to 255, never negative, so accented letters of the code page are
    // covered and must be refused.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(IsAsciiLetter(b), (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'));
        EXPECT_EQ(IsSlash(b), b == '\\' || b == '/');
    }
}

TEST(EnsureTrailingSlash, AppendsABackslashUnlessASeparatorEndsTheName)
{
    // An empty name gets a backslash too. A forward slash at the end is enough and is neither
    // doubled nor converted.
    static const struct {
        const char *before, *after;
    } cases[] = {
        {"", "\\"},
        {"C:", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:\\Tarvik", "C:\\Tarvik\\"},
        {"C:/Tarvik/", "C:/Tarvik/"},
        {"\\\\server\\share", "\\\\server\\share\\"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        // The name grows in place, so the buffer needs a spare byte; the longest result here takes
        // 16 with its null.
        char buffer[32];
        strcpy(buffer, c.before);
        EnsureTrailingSlash(buffer);
        EXPECT_STREQ(buffer, c.after);
    }
}
