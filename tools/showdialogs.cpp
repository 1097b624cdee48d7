// Shows one of the setup's dialogs with sample values for a few seconds, for the screenshots in
// docs/: "showdialogs installto|progress RECTFILE". The dialog's screen rectangle is written to
// RECTFILE as "left top width height" once it is painted, so that a script can crop to it.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "common/messages.h"
#include "common/window_messages.h"
#include "installdir/installdir_dlg.h"
#include "progress/meter.h"
#include "progress/progress_dlg.h"
#include "res/dialog.h"
#include "setup/run.h"
#include "setup/setup_state.h"

static void WriteRect(HWND dialog, const char *file)
{
    RECT r;
    GetWindowRect(dialog, &r);
    FILE *out = fopen(file, "w");
    if (!out)
        return;
    fprintf(out, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    fclose(out);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    char which[32] = "", rectFile[TK_PATH_CHARS] = "";
    static_assert(TK_PATH_CHARS == 260, "the widths of sscanf are the buffers' sizes less one");
    if (sscanf(commandLine, "%31s %259s", which, rectFile) != 2)
        return 1;
    StartSetupProgram(instance);
    lstrcpyA(setupState.suggestedDir, "C:\\Program Files\\Tarvik");
    RegisterMeterClass(instance);

    HWND dialog;
    if (strcmp(which, "installto") == 0) {
        dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_INSTALLTO), NULL, InstallDirDlgProc, 0);
        ShowWindow(dialog, SW_SHOW);
    } else {
        dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), NULL, ProgressDlgProc, 0);
        setupState.progressDialog = dialog;
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
        SendDlgItemMessageA(dialog, ID_METER, MM_SETPOS, 0, 0);
        SendDlgItemMessageA(dialog, ID_METER, MM_SETRANGE, 1000, 0);
        SendMessageA(dialog, UM_SHOWNAME, 0, reinterpret_cast<LPARAM>("TARVIK32.EX_"));
        SendMessageA(dialog, UM_PROGRESS, 500, 0);  // 50 %: the text straddles the split
    }
    if (!dialog)
        return 1;
    UpdateWindow(dialog);

    // Serve the dialog for a few seconds; the rectangle is written once everything is painted.
    DWORD start = GetTickCount();
    bool written = false;
    while (GetTickCount() - start < 6000) {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageA(dialog, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        if (!written && GetTickCount() - start > 1000) {
            WriteRect(dialog, rectFile);
            written = true;
        }
        Sleep(20);
    }
    DestroyWindow(dialog);
    return 0;
}
