// The setup program's image reader on real files of the Win32 build: the built SETUP.EXE carries
// the stub resource; the main program's stand-in, a DLL and a text file do not.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"
#include "tools/tkmedium/pe_image.h"

TEST(SetupImage, RealFilesOfTheBuild)
{
    std::string setup = BuiltSetupExe();
    std::string folder = setup.substr(0, setup.find_last_of('\\') + 1);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    TempDir temp;
    WriteFileBytes(temp / "notes.txt", "Line 1 of a text file.\r\nLine 2 of a text file.\r\nLine 3 of a text file.\r\n");
    struct Case {
        std::string path;
        const char *fault;  // a part of the reason; empty: accepted
    } cases[] = {
        {setup, ""},
        // The main program's stand-in: a program of the product, not the setup.
        {folder + "standin_main.exe", "carries no stub resource"},
        {std::string(system) + "\\kernel32.dll", "a DLL"},
        {temp / "notes.txt", "no MZ header"},
        {temp / "missing.exe", "cannot be opened"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string fault = SetupFileFault(c.path);
        if (!*c.fault)
            EXPECT_EQ(fault, "");
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
}
