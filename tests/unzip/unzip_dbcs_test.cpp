// The engine in the double-byte code page 932, where the trail byte of a character may have the
// value of a backslash: destination folders and stored names are scanned by character. ctest runs
// this executable with LANG=ja_JP.UTF-8, which gives the Wine process code page 932 (ANSI and OEM).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/window_messages.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"
#include "unzip/unzip.h"

namespace {
// Katakana "so" and the kanji "hyou": one double-byte character each, trail byte 0x5C.
const std::string so = "\x83\x5C";
const std::string hyou = "\x95\x5C";

std::vector<std::string> shownNames;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_SHOWNAME) {
        shownNames.push_back(reinterpret_cast<const char *>(lParam));
        return TRUE;
    }
    if (message == UM_PROGRESS)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}


// The names in a folder, sorted.
std::vector<std::string> Names(const std::string &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, ".."))
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class DoubleByteEngine : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), 932u) << "the test needs the Japanese ANSI code page";
        ASSERT_EQ(GetOEMCP(), 932u) << "the test needs the Japanese OEM code page";
        shownNames.clear();
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = OwnerProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TkTestDbcsOwner";
        RegisterClassA(&windowClass);
        owner = CreateWindowA("TkTestDbcsOwner", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
        // The destination ends in a character whose trail byte is a backslash's value.
        folder = dir / so;
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    }
    void TearDown() override { DestroyWindow(owner); }

    int32_t Run(const std::vector<std::pair<std::string, std::string>> &entries, int keepPaths = 0,
                SelectionNode *selection = nullptr)
    {
        std::string archive = dir / "dbcs.zip";
        WriteFileBytes(archive, StoredZip(entries));
        UnzipOptions options = {};
        options.archivePath = archive.c_str();
        options.destDir = folder.c_str();
        options.keepPaths = keepPaths;
        options.selection = selection;
        options.ownerWindow = owner;
        options.reportBadCrc = 1;
        ExtractArchive(&options);
        return options.result;
    }

    HWND owner = nullptr;
    TempDir dir;
    std::string folder;
};

// Files land inside the folder under their own names, never beside it nor cut at a trail byte.
TEST_F(DoubleByteEngine, NamesLandWhereTheyShould)
{
    ASSERT_EQ(Run({{so + ".txt", "so"}, {hyou + ".txt", "hyou"}, {"a.txt", "a"}, {so, "bare"}}), 0);
    EXPECT_TRUE(Boxes().Take().empty());
    EXPECT_EQ(Names(dir.Path().substr(0, dir.Path().size() - 1)), (std::vector<std::string>{"dbcs.zip", so}));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"a.txt", so, so + ".txt", hyou + ".txt"}));
    EXPECT_EQ(ReadFileBytes(folder + "\\" + so + ".txt"), "so");
    EXPECT_EQ(ReadFileBytes(folder + "\\" + hyou + ".txt"), "hyou");
    EXPECT_EQ(ReadFileBytes(folder + "\\" + so), "bare") << "a name ending in a trail byte is no folder entry";
    EXPECT_EQ(shownNames, (std::vector<std::string>{so + ".txt", hyou + ".txt", "a.txt", so}));
}

// Kept folders and the selection: a trail byte is neither a folder separator nor turned into one.
TEST_F(DoubleByteEngine, KeptFoldersAndSelection)
{
    ASSERT_TRUE(CreateDirectoryA((folder + "\\" + hyou).c_str(), nullptr));
    ASSERT_EQ(Run({{hyou + "/" + so + ".txt", "kept"}}, 1), 0);
    EXPECT_EQ(ReadFileBytes(folder + "\\" + hyou + "\\" + so + ".txt"), "kept");
    EXPECT_EQ(shownNames, std::vector<std::string>{so + ".txt"});

    SelectionNode node = {nullptr, {}};
    lstrcpyA(node.name, (hyou + "/" + hyou + ".txt").c_str());
    ASSERT_EQ(Run({{hyou + "\\" + hyou + ".txt", "selected"}, {"other.txt", "not"}}, 1, &node), 0);
    EXPECT_EQ(ReadFileBytes(folder + "\\" + hyou + "\\" + hyou + ".txt"), "selected");
    EXPECT_FALSE(Exists(folder + "\\other.txt"));
    EXPECT_TRUE(Boxes().Take().empty());
}
}  // namespace
