// The rule for a browsed folder, over a table of the folders a user can pick.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "installdir/browse_rule.h"

TEST(BrowseRule, ChosenFolderBecomesATarvikFolder)
{
    static const struct {
        const char *chosen;
        const char *expected;
    } cases[] = {
        {"D:\\", "D:\\Tarvik"},                       // a drive root
        {"D:\\Apps\\TARVIK 2", "D:\\Apps\\TARVIK 2"},   // already a Tarvik folder, in any case
        {"D:\\Apps\\tarvik", "D:\\Apps\\tarvik"},
        {"D:\\Apps\\TarvikOld", "D:\\Apps\\TarvikOld"}, // begins with the six letters
        {"D:\\Apps\\Tarv", "D:\\Apps\\Tarv\\Tarvik"},   // shorter than the name
        {"D:\\Apps\\My Tarvik", "D:\\Apps\\My Tarvik\\Tarvik"},
        {"D:\\Tarvik\\Apps", "D:\\Tarvik\\Apps\\Tarvik"}, // only the last component counts
        {"\\\\server\\share", "\\\\server\\share\\Tarvik"}, // a network share
        {"\\\\server\\share\\tools", "\\\\server\\share\\tools\\Tarvik"},
        {"D:/Apps/Tarvik", "D:/Apps/Tarvik"},           // forward slashes separate too
        {"D:/Apps/", "D:/Apps/Tarvik"},
        {"D:", "D:\\Tarvik"},                          // no separator at all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        char path[MAX_PATH];
        strcpy(path, c.chosen);
        EXPECT_EQ(AppendProductFolder(path, sizeof path), 1);
        EXPECT_STREQ(path, c.expected);
    }
}

TEST(BrowseRule, ResultMustFitTheBuffer)
{
    // "\Tarvik" is 7 characters: a 252-character folder just fits 260 with its terminator.
    static const struct {
        size_t length;
        int fits;
    } cases[] = {{251, 1}, {252, 1}, {253, 0}, {259, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " characters");
        std::string chosen = "D:\\" + std::string(c.length - 3, 'a');
        char path[MAX_PATH];
        strcpy(path, chosen.c_str());
        EXPECT_EQ(AppendProductFolder(path, sizeof path), c.fits);
        EXPECT_EQ(std::string(path), c.fits ? chosen + "\\Tarvik" : chosen);
    }
    // A folder that needs nothing added is final whatever its length.
    std::string full = "D:\\" + std::string(249, 'a') + "\\Tarvik";
    char path[MAX_PATH];
    strcpy(path, full.c_str());
    EXPECT_EQ(AppendProductFolder(path, sizeof path), 1);
    EXPECT_EQ(std::string(path), full);
}
