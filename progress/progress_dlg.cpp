// The modeless progress dialog: file name, meter, Cancel with confirmation; and the workers' drain.
#include "progress/progress_dlg.h"

#include <string.h>

#include "common/messages.h"
#include "common/window.h"
#include "common/window_messages.h"
#include "res/dialog.h"
#include "setup/setup_state.h"

// The two controls that the workers' messages change are found once, when the dialog is
// initialised, and kept in the dialog's own slots: under Wine every GetDlgItem asks the server for
// the dialog's children, which cost as much as the rest of a progress report.
#define METER_SLOT GWLP_USERDATA
#define NAME_LINE_SLOT DWLP_USER
// The name line's text is read back into this many characters to see whether a name is new; the
// engine's names are shorter, and a longer text only means that it is set again.
#define NAME_LINE_CHARS 360

static HWND Control(HWND dialog, int slot, int id)
{
    HWND control = reinterpret_cast<HWND>(GetWindowLongPtrA(dialog, slot));
    return control ? control : GetDlgItem(dialog, id);
}

void ShowWorkDone()
{
    SendMessageA(Control(setupState.progressDialog, METER_SLOT, ID_METER), MM_SETPOS,
                 setupState.extractionPosition + setupState.bytesCopied / METER_UNIT_BYTES, 0);
}

// Shows a name unless the line shows it already: setting a static's text repaints it at once.
static void ShowName(HWND dialog, const char *name)
{
    HWND line = Control(dialog, NAME_LINE_SLOT, ID_FILENAME);
    if (!name)
        name = "";
    char shown[NAME_LINE_CHARS];
    GetWindowTextA(line, shown, NAME_LINE_CHARS);
    if (strcmp(shown, name) != 0)
        SetWindowTextA(line, name);
}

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
        SetWindowLongPtrA(dialog, METER_SLOT, reinterpret_cast<LONG_PTR>(GetDlgItem(dialog, ID_METER)));
        SetWindowLongPtrA(dialog, NAME_LINE_SLOT, reinterpret_cast<LONG_PTR>(GetDlgItem(dialog, ID_FILENAME)));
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
        ShowName(setupState.progressDialog, reinterpret_cast<const char *>(lParam));
        return TRUE;

    case UM_PROGRESS:
        setupState.extractionPosition = (DWORD)wParam;
        ShowWorkDone();
        // A dialog procedure's reply to the sender goes through DWLP_MSGRESULT.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, setupState.cancelRequested);
        return TRUE;
    }
    return FALSE;
}

int PumpMessages()
{
    // The queue is nearly always empty between two reports: look before taking. The high word
    // holds the kinds of message waiting now, messages sent from other threads among them.
    if (HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0) {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return setupState.cancelRequested;
}
