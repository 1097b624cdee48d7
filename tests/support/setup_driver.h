// The one way the tests, the demo and the benchmark find and drive the windows of a SETUP.EXE
// that runs in another process: a search of the top-level windows, the reading of a window across
// the process boundary and a button pressed as a click does. Plain Win32, no test framework.
#ifndef TK_SETUP_DRIVER_H
#define TK_SETUP_DRIVER_H

#include <windows.h>

#include <string>
#include <vector>

// Which top-level window to find. A window in passed is passed over.
struct WindowQuery {
    DWORD processId = 0;                  // 0: any process
    const char *className = "#32770";     // null: any class; compared without case
    int withControl = 0;                  // 0: any; otherwise the window holds a control of this id
    bool visibleOnly = true;
    const std::vector<HWND> *passed = nullptr;
};
// The first top-level window that answers the query, or null.
HWND FindTopWindow(const WindowQuery &query);

// A window's text as its control holds it: an edit field of another process answers only
// WM_GETTEXT, not GetWindowTextA. Empty for no window or one that does not answer within 2 s.
std::string ControlText(HWND window);

// What a window of the setup shows, read across the process boundary.
struct SeenWindow {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::string caption;
    std::string text;          // a message box's text (static 0xFFFF); empty for a dialog
    std::vector<int> buttons;  // ids of its buttons
    bool isMessageBox = false;
};
// A message box of the setup: a dialog with the static 0xFFFF and neither the install-folder
// field nor the meter of the program's own dialogs.
bool IsSetupMessageBox(HWND window);
SeenWindow ReadSeenWindow(HWND window);

// Presses a button of a window of another process as a click does.
void PressButton(HWND window, int id);

#endif
