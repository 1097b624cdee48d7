// The windows of a SETUP.EXE in another process: found, read and pressed.
#include "tests/support/setup_driver.h"

#include <algorithm>

#include "res/dialog.h"

namespace {
// Finds another process's windows and works them through messages alone. FindTopWindow passes a
// query through EnumWindows to MatchWindow, ReadSeenWindow takes a snapshot of a window found that
// way, and PressButton answers it. Text goes through ControlText, whose timeout keeps a hung
// program from blocking the caller.
const size_t TEXT_CHARS = 2048;
const size_t CLASS_CHARS = 64;

struct Search {
    const WindowQuery *query;
    HWND found;
};

// TRUE continues the enumeration and FALSE ends it at the first match. A zero or null criterion is
// skipped, so an empty query matches the first window offered.
BOOL CALLBACK MatchWindow(HWND window, LPARAM data)
{
    auto *search = reinterpret_cast<Search *>(data);
    const WindowQuery &query = *search->query;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if ((query.processId && owner != query.processId) || (query.visibleOnly && !IsWindowVisible(window)))
        return TRUE;
    char className[CLASS_CHARS];
    if (query.className
        && (!GetClassNameA(window, className, sizeof className) || lstrcmpiA(className, query.className) != 0))
        return TRUE;
    if (query.withControl && !GetDlgItem(window, query.withControl))
        return TRUE;
    if (query.passed && std::find(query.passed->begin(), query.passed->end(), window) != query.passed->end())
        return TRUE;
    search->found = window;
    return FALSE;
}
}  // namespace

HWND FindTopWindow(const WindowQuery &query)
{
    Search search = {&query, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string ControlText(HWND window)
{
    char text[TEXT_CHARS];
    text[0] = '\0';
    DWORD_PTR copied = 0;
    // WM_GETTEXT is sent directly because GetWindowTextA does not fetch a control's text from
    // another process. On a timeout the text stays empty.
    if (window && SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                                      SMTO_ABORTIFHUNG, 2000, &copied))
        text[copied < sizeof text ? copied : sizeof text - 1] = '\0';
    return text;
}

bool IsSetupMessageBox(HWND window)
{
    // The text control alone does not settle it; a window that also has the path field or the
    // meter is one of the program's own dialogs.
    return GetDlgItem(window, 0xFFFF) && !GetDlgItem(window, ID_DESTPATH) && !GetDlgItem(window, ID_METER);
}

SeenWindow ReadSeenWindow(HWND window)
{
    SeenWindow seen;
    seen.window = window;
    seen.owner = GetWindow(window, GW_OWNER);
    seen.caption = ControlText(window);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[CLASS_CHARS];
        if (GetClassNameA(child, className, sizeof className) && lstrcmpiA(className, "Button") == 0)
            seen.buttons.push_back(GetDlgCtrlID(child));
    }
    seen.isMessageBox = IsSetupMessageBox(window);
    if (seen.isMessageBox)
        seen.text = ControlText(GetDlgItem(window, 0xFFFF));
    return seen;
}

void PressButton(HWND window, int id)
{
    // Posted, not sent, so the caller does not wait while the other process handles the click.
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}
