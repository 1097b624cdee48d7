// Drives the program's dialogs in-process: modal ones from inside their own dialog loop.
#ifndef TK_DIALOG_DRIVER_H
#define TK_DIALOG_DRIVER_H

#include <windows.h>

#include <functional>
#include <string>

// Shows the dialog template modally (module of the test executable) and, once the dialog is up,
// calls drive with its window from inside the dialog's loop. drive must end the dialog, directly
// or through the controls; if the dialog is still open limitMs (20 seconds unless given) after the
// start, the test fails and the dialog is ended with -2. Returns the dialog's result.
INT_PTR RunModalDialog(int templateId, DLGPROC proc, const std::function<void(HWND)> &drive,
                       HWND owner = nullptr, LPARAM param = 0, DWORD limitMs = 20000);

// Text of a control of a dialog.
std::string ItemText(HWND dialog, int id);
// Types text into an edit control as WM_SETTEXT does, which notifies the dialog.
void SetItemText(HWND dialog, int id, const std::string &text);
// Presses a button as a user's click does.
void ClickButton(HWND dialog, int id);

#endif
