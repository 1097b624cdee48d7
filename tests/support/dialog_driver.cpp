// RunModalDialog and the control helpers: a thread timer runs the test's steps inside the modal loop.
#include "tests/support/dialog_driver.h"

#include <gtest/gtest.h>

#include "tests/support/msgbox_recorder.h"

namespace {
// State of one modal run, kept on the stack of RunModalDialog and filled in by the hook and the
// timer while the dialog is open.
struct ModalRun {
    const std::function<void(HWND)> *drive = nullptr;
    HWND dialog = nullptr;
    HWND owner = nullptr;
    DWORD started = 0;
    DWORD limitMs = 20000;
    bool driven = false;
    HHOOK hook = nullptr;
};
// Neither callback receives a pointer of the caller's, so both reach the run through this; it is
// null outside a run.
ModalRun *currentRun;

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && currentRun && !currentRun->dialog) {
        auto *create = reinterpret_cast<CBT_CREATEWNDA *>(lParam)->lpcs;
        // 32770 is the class atom of dialogs. The owner must match too, and only the first match
        // is taken, so a dialog or message box opened later does not replace it.
        if (create->lpszClass == MAKEINTATOM(32770) && create->hwndParent == currentRun->owner)
            currentRun->dialog = reinterpret_cast<HWND>(wParam);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK DriveTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    ModalRun *run = currentRun;
    if (!run || !run->dialog || !IsWindow(run->dialog))
        return;
    if (!run->driven) {
        if (!IsWindowVisible(run->dialog))
            return;
        // Set before the steps run: they may pump messages, and a timer tick arriving then must
        // not start them again.
        run->driven = true;
        (*run->drive)(run->dialog);
        return;
    }
    // Reached only on ticks after the steps have begun, but the time counts from the start of the
    // run.
    if (GetTickCount() - run->started > run->limitMs) {
        KillTimer(nullptr, timer);
        ADD_FAILURE() << "the dialog was still open " << run->limitMs << " ms after the start";
        EndDialog(run->dialog, -2);
    }
}
}  // namespace

INT_PTR RunModalDialog(int templateId, DLGPROC proc, const std::function<void(HWND)> &drive,
                       HWND owner, LPARAM param, DWORD limitMs)
{
    ModalRun run;
    run.limitMs = limitMs;
    run.drive = &drive;
    run.owner = owner;
    run.started = GetTickCount();
    // Saved and restored so that a run started from within another one's steps leaves the outer
    // run in place.
    ModalRun *outer = currentRun;
    currentRun = &run;
    run.hook = SetWindowsHookExA(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
    // Without a window the timer belongs to this thread, and the dialog's own modal loop
    // dispatches its ticks.
    UINT_PTR timer = SetTimer(nullptr, 0, 20, DriveTimer);
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), owner, proc, param);
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(run.hook);
    currentRun = outer;
    return result;
}

std::string ItemText(HWND dialog, int id)
{
    return WindowText(GetDlgItem(dialog, id));
}

void SetItemText(HWND dialog, int id, const std::string &text)
{
    SetDlgItemTextA(dialog, id, text.c_str());
}

void ClickButton(HWND dialog, int id)
{
    // Sent, not posted: the dialog has handled the click when this returns.
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}
