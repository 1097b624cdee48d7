// The install-folder dialog: the suggested folder, the shell's folder browser, OK and Cancel.
#include "installdir/installdir_dlg.h"

#include <shlobj.h>

#include "common/messages.h"
#include "common/system_library.h"
#include "common/window.h"
#include "installdir/accept.h"
#include "installdir/browse_rule.h"
#include "setup/exit_codes.h"
#include "res/dialog.h"
#include "setup/setup_state.h"
#include "setup/trace.h"

// The edit field holds at most this many characters, so that the folder fits a path buffer.
const int DESTPATH_MAX_CHARS = TK_PATH_CHARS - 1;
// The browser returns file-system folders only.
const UINT BROWSE_FLAGS = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;

typedef LPITEMIDLIST(WINAPI *BrowseForFolderProc)(LPBROWSEINFOA info);
typedef HRESULT(WINAPI *GetMallocProc)(LPMALLOC *allocator);
typedef BOOL(WINAPI *GetPathFromIDListProc)(LPCITEMIDLIST list, LPSTR path);

// Looked up once when the dialog initialises; the library stays loaded for the rest of the run.
static HMODULE shellLibrary;
// Null: the system's Shell32.dll. Tests name an older shell's library by its full path instead.
static const char *shellLibraryPath;
static BrowseForFolderProc browseForFolder;
static GetMallocProc getMalloc;
static GetPathFromIDListProc getPathFromIDList;

void UseShellLibrary(const char *path)
{
    shellLibraryPath = path;
}

// True when the shell offers all three entry points of the folder browser.
static bool LoadShellBrowser()
{
    if (!shellLibrary)
        shellLibrary = shellLibraryPath ? LoadLibraryA(shellLibraryPath) : LoadSystemLibrary("Shell32.dll");
    if (!shellLibrary)
        return false;
    browseForFolder = LibraryEntry<BrowseForFolderProc>(shellLibrary, "SHBrowseForFolder");
    getMalloc = LibraryEntry<GetMallocProc>(shellLibrary, "SHGetMalloc");
    getPathFromIDList = LibraryEntry<GetPathFromIDListProc>(shellLibrary, "SHGetPathFromIDList");
    return browseForFolder && getMalloc && getPathFromIDList;
}

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM)
{
    if (message == BFFM_INITIALIZED)
        CenterWindow(window);
    return 0;
}

// Lets the user pick a folder in the shell's browser and puts it, as a Tarvik folder, into the
// edit field. Cancelling, or choosing an item without a file-system path, changes nothing.
static void BrowseForInstallDir(HWND dialog)
{
    if (!browseForFolder || !getMalloc || !getPathFromIDList)
        return;  // no Browse button then; a stray command does nothing
    LPMALLOC allocator = NULL;
    if (getMalloc(&allocator) != S_OK || !allocator)
        return;

    char displayName[TK_PATH_CHARS];  // the shell writes up to MAX_PATH characters here
    BROWSEINFOA info;
    ZeroMemory(&info, sizeof info);
    info.hwndOwner = dialog;
    info.pidlRoot = NULL;
    info.pszDisplayName = displayName;
    info.lpszTitle = LoadMessage(MSG_BROWSE_TITLE);
    info.ulFlags = BROWSE_FLAGS;
    info.lpfn = BrowseCallback;
    info.lParam = 0;

    LPITEMIDLIST list = browseForFolder(&info);
    if (list) {
        char path[TK_PATH_CHARS];  // SHGetPathFromIDList writes up to MAX_PATH characters
        // A chosen folder whose name would not fit with "\Tarvik" added leaves the field as it was,
        // like one without a file-system path.
        if (getPathFromIDList(list, path) && AppendProductFolder(path, sizeof path))
            SetDlgItemTextA(dialog, ID_DESTPATH, path);
        allocator->Free(list);
    }
    allocator->Release();
}

// OK is enabled exactly while the edit field holds text.
static void UpdateOkButton(HWND dialog)
{
    LRESULT length = SendDlgItemMessageA(dialog, ID_DESTPATH, EM_LINELENGTH, 0, 0);
    EnableWindow(GetDlgItem(dialog, IDOK), length != 0);
}

static void InitInstallDirDialog(HWND dialog)
{
    Trace("in init dialog");
    if (!LoadShellBrowser())
        DestroyWindow(GetDlgItem(dialog, ID_BROWSE));
    SetWindowTextA(dialog, setupState.caption);
    CenterWindow(dialog);
    SetDlgItemTextA(dialog, ID_DESTPATH, setupState.suggestedDir);
    SendDlgItemMessageA(dialog, ID_DESTPATH, EM_LIMITTEXT, DESTPATH_MAX_CHARS, 0);
    Trace("exit init dialog");
}

// Set on the dialog by its Cancel, Esc or close box, for an acceptance still running inside it.
static const char CANCELLED_PROPERTY[] = "TkFolderDialogCancelled";

bool FolderDialogCancelled(HWND dialog)
{
    return GetPropA(dialog, CANCELLED_PROPERTY) != NULL;
}

INT_PTR CALLBACK InstallDirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);  // the run's RunEnd, for AcceptInstallDir
        InitInstallDirDialog(dialog);
        return TRUE;  // the system focuses the first tab stop, the edit field

    case WM_DESTROY:
        RemovePropA(dialog, CANCELLED_PROPERTY);  // a window's properties go before it does
        return FALSE;

    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            Trace("in IDOK dialog");
            AcceptInstallDir(dialog);
            break;
        case IDCANCEL:  // the Cancel button, Esc and the close box
            Trace("in IDCANCEL dialog");
            // The user's answer, whatever refusal the dialog showed before it.
            EndOfKind(reinterpret_cast<RunEnd *>(GetWindowLongPtrA(dialog, DWLP_USER)), RUN_USER_ANSWER, 0);
            SetPropA(dialog, CANCELLED_PROPERTY, reinterpret_cast<HANDLE>(1));
            EndDialog(dialog, MSG_NOT_INSTALLED);
            break;
        case ID_DESTPATH:  // every notification of the edit field
            Trace("in ID_DESTPATH dialog");
            UpdateOkButton(dialog);
            Trace("exit ID_DESTPATH dialog");
            break;
        case ID_BROWSE:
            BrowseForInstallDir(dialog);
            break;
        }
        return TRUE;
    }
    return FALSE;
}
