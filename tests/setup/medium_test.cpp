// tkmedium.exe, the Win32 medium builder, on real folders under Wine: the medium it lays out, and
// the inputs it refuses with one line, an exit status of 1 and no medium. (Device names cannot be
// made as files here; tests/tkmedium covers them natively.)
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/medium_maker.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

namespace {
const char *const companionNames[] = {"README.TXT",   "TARVIK.TXT",  "LICENSE.TXT", "VENDOR.TXT",
                                      "WHATSNEW.TXT", "FILE_ID.DIZ", "ORDER.TXT"};

FILETIME WriteTime(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// A product and companion folder that tkmedium accepts, to be spoilt by each case.
struct Inputs {
    TempDir folder;
    std::string product = folder / "product";
    std::string companions = folder / "companions";
    std::string out = folder / "medium";
    Inputs()
    {
        CreateDirectoryA(product.c_str(), nullptr);
        CreateDirectoryA(companions.c_str(), nullptr);
        WriteFileBytes(product + "\\tarvik32.ex_", "MZ main program stand-in\n");
        WriteFileBytes(product + "\\manual.txt", std::string(5000, 'r'));
        for (const char *name : companionNames)
            WriteFileBytes(companions + "\\" + name, std::string(name) + " of the test medium.\r\n");
    }
};
}  // namespace

TEST(Tkmedium, LaysOutTheMediumWithCompanionsAtSetupsExactTime)
{
    Inputs inputs;
    // SETUP.EXE at a time whose every 100-ns digit is in use, so that a copy rounded to any
    // coarser unit shows.
    std::string setupExe = inputs.folder / "SETUP.EXE";
    ASSERT_TRUE(CopyFileA(BuiltSetupExe().c_str(), setupExe.c_str(), FALSE));
    FILETIME odd = {0x4B3C2D17u, 0x01D9A5E3u};
    HANDLE file = CreateFileA(setupExe.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &odd));
    CloseHandle(file);
    std::string output;
    ASSERT_EQ(RunTkmedium("-9", inputs.product, inputs.companions, inputs.out, output, setupExe), 0) << output;
    EXPECT_NE(output.find("setup.tk: 2 files, 5,025 bytes in"), std::string::npos) << output;
    EXPECT_EQ(ReadFileBytes(inputs.out + "\\SETUP.EXE"), ReadFileBytes(BuiltSetupExe()));
    FILETIME setupTime = WriteTime(inputs.out + "\\SETUP.EXE");
    EXPECT_EQ(CompareFileTime(&setupTime, &odd), 0);
    for (const char *name : companionNames) {
        SCOPED_TRACE(name);
        FILETIME time = WriteTime(inputs.out + "\\" + name);
        EXPECT_EQ(time.dwLowDateTime, setupTime.dwLowDateTime);
        EXPECT_EQ(time.dwHighDateTime, setupTime.dwHighDateTime);
        EXPECT_EQ(ReadFileBytes(inputs.out + "\\" + name), std::string(name) + " of the test medium.\r\n");
    }
}

TEST(Tkmedium, RefusesWhatTheSetupCannotInstall)
{
    struct Case {
        const char *label;
        std::function<void(Inputs &)> spoil;
        const char *expected;
    };
    static const Case cases[] = {
        {"a missing companion file", [](Inputs &in) { DeleteFileA((in.companions + "\\ORDER.TXT").c_str()); },
         "missing companion file ORDER.TXT"},
        {"an extra companion file", [](Inputs &in) { WriteFileBytes(in.companions + "\\EXTRA.TXT", "x"); },
         "extra companion file \"EXTRA.TXT\""},
        {"a sub-folder", [](Inputs &in) { CreateDirectoryA((in.product + "\\docs").c_str(), nullptr); },
         "installs every entry directly into the install folder"},
        {"no main program", [](Inputs &in) { DeleteFileA((in.product + "\\tarvik32.ex_").c_str()); },
         "no \"tarvik32.ex_\""},
        {"an empty product", [](Inputs &in) {
             DeleteFileA((in.product + "\\tarvik32.ex_").c_str());
             DeleteFileA((in.product + "\\manual.txt").c_str());
         }, "is empty"},
        // The euro sign of code page 1252 has no place in the OEM code page 437.
        {"a name outside the OEM code page", [](Inputs &in) { WriteFileBytes(in.product + "\\price\x80.txt", "x"); },
         "OEM code page"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Inputs inputs;
        c.spoil(inputs);
        std::string output;
        EXPECT_EQ(RunTkmedium("", inputs.product, inputs.companions, inputs.out, output), 1);
        EXPECT_EQ(output.rfind("tkmedium: ", 0), 0u) << output;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((inputs.folder / "medium*").c_str(), &found);
        EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "left behind: " << found.cFileName;
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
}
