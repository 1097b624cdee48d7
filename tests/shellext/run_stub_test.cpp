// A whole run of the real SETUP.EXE: the stub it carries lands in the install folder with the
// setup program's own time stamp before the archive is extracted.
#include <windows.h>

#include <gtest/gtest.h>

#include "res/dialog.h"
#include "tests/shellext/stub_fixtures.h"
#include "tests/support/medium_maker.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

TEST(SetupRunShellExtension, WritesTheCarriedStubWithTheSetupsTimeStamp)
{
    TempDir folder;
    std::string medium = folder / "medium";
    std::string output;
    ASSERT_EQ(RunTkmedium("", std::string(TK_TESTDATA_WIN) + "product-ok", std::string(TK_TESTDATA_WIN) + "companions",
                          medium, output),
              0)
        << output;
    std::string target = folder / "Tarvik";
    // The main program stand-in that the run starts at its end records into a file of the test's
    // and ends at once.
    std::string record = folder / "main-program.txt";
    SetEnvironmentVariableA("TK_STANDIN_RECORD", record.c_str());
    SetEnvironmentVariableA("TK_STANDIN_SECONDS", "0");
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium + "\\"));
    SeenWindow dialog = setup.NextWindow();
    ASSERT_NE(dialog.window, nullptr) << "no install-folder dialog";
    SendMessageA(GetDlgItem(dialog.window, ID_DESTPATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()));
    setup.Press(dialog.window, IDOK);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(ReadFileBytes(target + "\\TKSHLSTB.DLL"), ReadFileBytes(StubFixture("payload")));
    FILETIME stub = WriteTime(target + "\\TKSHLSTB.DLL");
    FILETIME setupTime = WriteTime(medium + "\\SETUP.EXE");
    EXPECT_EQ(CompareFileTime(&stub, &setupTime), 0);
    EXPECT_EQ(ReadFileBytes(target + "\\TARVIK32.EXE"), ReadFileBytes(std::string(TK_TESTDATA_WIN) + "product-ok\\tarvik32.ex_"))
        << "the run went on";
    SetEnvironmentVariableA("TK_STANDIN_RECORD", nullptr);
    SetEnvironmentVariableA("TK_STANDIN_SECONDS", nullptr);
}
