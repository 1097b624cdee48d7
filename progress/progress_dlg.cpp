// The modeless progress dialog: file name, meter, Cancel with confirmation; and the workers' drain.
#include "progress/progress_dlg.h"

#include <stdlib.h>
#include <string.h>

#include "common/messages.h"
#include "common/window.h"
#include "common/window_messages.h"
#include "res/dialog.h"
#include "setup/setup_state.h"
#include "unzip/unzip_state.h"

static_assert(UNZIP_PROGRESS_STEP == METER_UNIT_BYTES, "the engine reports in the meter's unit");

// The name line changes at most once each NAME_PACE_MS: under Wine setting a static's text and its
// repaint at once cost 0.25 ms to more than a millisecond, more than the rest of a small entry,
// while fifty names a second are more than anyone reads. A name that comes sooner waits as the
// pending one (the latest wins) for the next report or drain after the pace, and is shown at once
// before a box owned by the dialog and at the end of the extraction and of the companion copy.
const DWORD NAME_PACE_MS = 20;
// The longest name kept or compared: the engine's names are shorter, and a longer text read back
// only means that it is set again.
const int NAME_LINE_CHARS = 360;

// The dialog's own state, allocated at WM_INITDIALOG, its pointer in DWLP_USER, freed at
// WM_NCDESTROY. The two controls that the workers' messages change are found once: under Wine
// every GetDlgItem asks the server for the dialog's children.
struct ProgressDialogState {
    HWND meter;
    HWND nameLine;
    // The meter position that the extraction's last report set (10,240-byte units); the companion
    // copy counts on top of it, so the meter never runs backwards.
    DWORD extractionPosition;
    int nameSet;        // a name has been set on the line since the dialog was created
    DWORD nameSetAt;    // GetTickCount at that last set
    int namePending;    // pendingName waits to be shown
    char pendingName[NAME_LINE_CHARS];
};

static ProgressDialogState *StateOf(HWND dialog)
{
    return dialog ? reinterpret_cast<ProgressDialogState *>(GetWindowLongPtrA(dialog, DWLP_USER)) : NULL;
}

void ShowWorkDone(HWND dialog)
{
    // A dialog without its state has no base to count from: its meter keeps the position the last
    // report gave it, rather than falling back to the copy's share alone.
    ProgressDialogState *state = StateOf(dialog);
    if (state)
        SendMessageA(state->meter, MM_SETPOS, state->extractionPosition + setupState.bytesCopied / METER_UNIT_BYTES, 0);
}

// Sets the line unless it shows the name already: setting a static's text repaints it at once.
static void SetNameLine(ProgressDialogState *state, const char *name)
{
    char shown[NAME_LINE_CHARS];
    GetWindowTextA(state->nameLine, shown, NAME_LINE_CHARS);
    if (strcmp(shown, name) != 0)
        SetWindowTextA(state->nameLine, name);
    state->nameSet = 1;
    state->nameSetAt = GetTickCount();
    state->namePending = 0;
}

void ShowFileName(HWND dialog, const char *name)
{
    if (!name)
        name = "";
    ProgressDialogState *state = StateOf(dialog);
    if (!state) {
        SetDlgItemTextA(dialog, ID_FILENAME, name);
        return;
    }
    if (!state->nameSet || GetTickCount() - state->nameSetAt >= NAME_PACE_MS) {
        SetNameLine(state, name);
        return;
    }
    lstrcpynA(state->pendingName, name, NAME_LINE_CHARS);
    state->namePending = 1;
}

void ShowPendingName(HWND dialog)
{
    ProgressDialogState *state = StateOf(dialog);
    if (state && state->namePending)
        SetNameLine(state, state->pendingName);
}

// A pending name whose wait is over, at a report or a drain.
static void ShowNameIfDue(HWND dialog)
{
    ProgressDialogState *state = StateOf(dialog);
    if (state && state->namePending && GetTickCount() - state->nameSetAt >= NAME_PACE_MS)
        SetNameLine(state, state->pendingName);
}

static void ConfirmCancel(HWND dialog)
{
    if (ShowFormattedMessage(dialog, MSG_CONFIRM_CANCEL, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        setupState.cancelRequested = 1;
    }
}

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        ProgressDialogState *state = static_cast<ProgressDialogState *>(calloc(1, sizeof(ProgressDialogState)));
        if (state) {
            state->meter = GetDlgItem(dialog, ID_METER);
            state->nameLine = GetDlgItem(dialog, ID_FILENAME);
            SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
        }
        SetWindowTextA(dialog, setupState.caption);
        CenterWindow(dialog);
        return TRUE;
    }

    case WM_NCDESTROY:
        free(StateOf(dialog));
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return FALSE;

    case WM_SHOWWINDOW:
        if (wParam) {
            EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
            // Showing anew clears the line; a name still waiting is older than that.
            ProgressDialogState *state = StateOf(dialog);
            if (state)
                state->namePending = 0;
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
        ShowFileName(dialog, reinterpret_cast<const char *>(lParam));
        return TRUE;

    case UM_PROGRESS: {
        ProgressDialogState *state = StateOf(dialog);
        if (state) {
            state->extractionPosition = (DWORD)wParam;
            ShowWorkDone(dialog);
            ShowNameIfDue(dialog);
        } else {
            SendDlgItemMessageA(dialog, ID_METER, MM_SETPOS, wParam, 0);
        }
        // A dialog procedure's reply to the sender goes through DWLP_MSGRESULT.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, setupState.cancelRequested);
        return TRUE;
    }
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
    ShowNameIfDue(setupState.progressDialog);
    return setupState.cancelRequested;
}

static int CancelConfirmed()
{
    return setupState.cancelRequested;
}

const PlatformQueue progressQueue = {PumpMessages, CancelConfirmed};
