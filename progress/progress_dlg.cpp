// The modeless progress dialog: file name, meter, Cancel with confirmation; and the workers' drain.
#include "progress/progress_dlg.h"

#include "common/messages.h"
#include "common/window.h"
#include "common/window_messages.h"
#include "res/dialog.h"
#include "setup/setup_state.h"

static void ConfirmCancel(HWND dialog)
{
    if (ShowMessage(dialog, MSG_CONFIRM_CANCEL, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        setupState.cancelRequested = 1;
    }
}

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, setupState.caption);
        CenterWindow(dialog);
        return TRUE;

    case WM_SHOWWINDOW:
        if (wParam) {
            EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
            SetDlgItemTextA(dialog, ID_FILENAME, "");
        }
        return FALSE;

    case WM_COMMAND:
        // The whole wParam: only notification code 0 counts, a click or the close command.
        // There is no OK button; a command with id 1 is taken for Cancel.
        if (wParam == IDOK || wParam == IDCANCEL)
            ConfirmCancel(dialog);
        return TRUE;

    case UM_SHOWNAME:
        SetDlgItemTextA(setupState.progressDialog, ID_FILENAME, reinterpret_cast<const char *>(lParam));
        return TRUE;

    case UM_PROGRESS:
        setupState.extractionPosition = (DWORD)wParam;
        SendDlgItemMessageA(setupState.progressDialog, ID_METER, MM_SETPOS,
                            wParam + setupState.bytesCopied / METER_UNIT_BYTES, 0);
        // A dialog procedure's reply to the sender goes through DWLP_MSGRESULT.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, setupState.cancelRequested);
        return TRUE;
    }
    return FALSE;
}

int PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return setupState.cancelRequested;
}
