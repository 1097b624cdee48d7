// The install-folder dialog with a shell library that lacks one of the browser's entry points:
// this executable runs beside such a "Shell32.dll" (fake_shell32.cpp), which the dialog loads.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "installdir/installdir_dlg.h"
#include "res/dialog.h"
#include "setup/setup_state.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/msgbox_recorder.h"

namespace {
// Wine prefers its own shell32 to a DLL of that name beside the program. Its per-program setting
// HKCU\Software\Wine\AppDefaults\<exe>\DllOverrides, "shell32"="native", makes this one executable
// take the library beside it, as Windows would; every other program of the prefix keeps the
// system's shell. The key is removed afterwards.
class InstallDirDialogWithoutBrowser : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetModuleHandleA("shell32.dll"), nullptr) << "shell32 is loaded before the dialog";
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, sizeof exe);
        std::string name = exe;
        appKey = "Software\\Wine\\AppDefaults\\" + name.substr(name.find_last_of('\\') + 1);
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (appKey + "\\DllOverrides").c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
        RegSetValueExA(key, "shell32", 0, REG_SZ, reinterpret_cast<const BYTE *>("native"), 7);
        RegCloseKey(key);
    }
    void TearDown() override
    {
        if (appKey.empty())
            return;
        RegDeleteKeyA(HKEY_CURRENT_USER, (appKey + "\\DllOverrides").c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, appKey.c_str());
    }
    std::string appKey;
};
}  // namespace

TEST_F(InstallDirDialogWithoutBrowser, ShowsNoBrowseButtonAndWorksOtherwise)
{
    lstrcpyA(setupState.suggestedDir, "C:\\Tarvik");
    INT_PTR result = RunModalDialog(IDD_INSTALLTO, InstallDirDlgProc, [](HWND dialog) {
        // The library the dialog loaded is the one beside this executable, not the system's.
        HMODULE shell = GetModuleHandleA("shell32.dll");
        EXPECT_NE(shell, nullptr);
        if (!shell || !GetProcAddress(shell, "FakeShellMarker")) {
            ADD_FAILURE() << "the system's shell32 was loaded";
            ClickButton(dialog, IDCANCEL);
            return;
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
    EXPECT_EQ(result, 1006);
}
