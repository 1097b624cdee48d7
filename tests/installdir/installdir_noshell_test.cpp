// The install-folder dialog with a shell library that lacks one of the browser's entry points:
// this executable runs beside such a "Shell32.dll" (fake_shell32.cpp), which the dialog loads.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "installdir/installdir_dlg.h"
#include "res/dialog.h"
#include "res/string_ids.h"
#include "setup/setup_state.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/helper_process.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/registry_fixture.h"

// MISSING_ENTRY_NAME: the entry point that the "Shell32.dll" beside this executable lacks.
#define TK_CAT2(a, b) a##b
#define TK_CAT(a, b) TK_CAT2(a, b)
#define TK_STR2(a) #a
#define TK_STR(a) TK_STR2(a)

namespace {
const char childMarker[] = "TK_NOSHELL_CHILD";
}  // namespace

// The dialog takes the system's Shell32.dll by its full path, never one beside the program, and the
// system folder of the shared prefix is not this test's to change: the test names the library
// beside this executable through UseShellLibrary, which stands for an older system's shell.
// Wine prefers its own shell32 to a DLL of that name even so. Its per-program setting
// HKCU\Software\Wine\AppDefaults\<exe>\DllOverrides, "shell32"="native", makes this one executable
// take the library named, as Windows would, while every other program of the prefix keeps the
// system's shell. Wine reads the setting when a process starts, so the test sets it and runs the
// dialog in a second process of this executable; the key is removed afterwards.
TEST(InstallDirDialogWithoutBrowser, TK_CAT(ShellLacking, MISSING_ENTRY_NAME))
{
    std::string exe = TestExecutable();
    std::string appKey = "Software\\Wine\\AppDefaults\\" + exe.substr(exe.find_last_of('\\') + 1);
    SavedRegistryValue nativeShell(HKEY_CURRENT_USER, appKey + "\\DllOverrides", "shell32");
    ASSERT_TRUE(nativeShell.Set("native"));

    std::string command = "\"" + exe + "\" --gtest_filter=InstallDirDialogChild.*";
    SetEnvironmentVariableA(childMarker, "1");
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process);
    SetEnvironmentVariableA(childMarker, nullptr);
    DWORD exitCode = 1;
    if (started) {
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 40000), WAIT_OBJECT_0);
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    ASSERT_TRUE(started) << "cannot start " << command;
    EXPECT_EQ(exitCode, 0u) << "the dialog's checks failed in the second process (its output is above)";
}

// The second process: skipped when ctest runs it directly.
TEST(InstallDirDialogChild, WithoutBrowser)
{
    char marker[4];
    if (!GetEnvironmentVariableA(childMarker, marker, sizeof marker))
        GTEST_SKIP() << "runs only as the second process of InstallDirDialogWithoutBrowser";
    lstrcpyA(setupState.suggestedDir, "C:\\Tarvik");
    std::string exe = TestExecutable();
    std::string library = exe.substr(0, exe.find_last_of('\\') + 1) + "shell32.dll";
    UseShellLibrary(library.c_str());
    INT_PTR result = RunModalDialog(IDD_INSTALLTO, InstallDirDlgProc, [&library](HWND dialog) {
        // The library the dialog loaded is the one named, not the system's.
        HMODULE shell = GetModuleHandleA(library.c_str());
        if (!shell || !GetProcAddress(shell, "FakeShellMarker")) {
            ADD_FAILURE() << "the system's shell32 was loaded";
            ClickButton(dialog, IDCANCEL);
            return;
        }
        for (const char *entry : {"SHBrowseForFolder", "SHGetMalloc", "SHGetPathFromIDList"}) {
            bool missing = lstrcmpA(entry, TK_STR(MISSING_ENTRY_NAME)) == 0;
            EXPECT_EQ(GetProcAddress(shell, entry) == nullptr, missing) << entry;
        }
        EXPECT_EQ(GetDlgItem(dialog, ID_BROWSE), nullptr) << "the Browse button is gone";
        // A stray Browse command does nothing either.
        SendMessageA(dialog, WM_COMMAND, ID_BROWSE, 0);
        EXPECT_EQ(ItemText(dialog, ID_DESTPATH), "C:\\Tarvik");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        SetItemText(dialog, ID_DESTPATH, "");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        SetItemText(dialog, ID_DESTPATH, "D:\\Tarvik");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, ID_DESTPATH));
        ClickButton(dialog, IDCANCEL);
    });
    UseShellLibrary(nullptr);
    EXPECT_EQ(result, MSG_NOT_INSTALLED);
}
