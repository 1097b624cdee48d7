// tkunzip's Win32 side: a hidden owner window answers UM_SHOWNAME and UM_PROGRESS as the progress
// dialog would (never cancelling), and a WH_CBT hook prints each message box and closes it.
#include <windows.h>

#include "tools/tkunzip/tkunzip_front.h"
#include "unzip/owner_messages.h"

static HWND owner;
static HHOOK hook;

static LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_SHOWNAME) {
        PrintName(reinterpret_cast<const char *>(lParam));
        return 0;
    }
    if (message == UM_PROGRESS)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

static LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        char className[16];
        if (GetClassNameA(box, className, sizeof className) && lstrcmpA(className, "#32770") == 0) {
            // A system message box shows its text in static control 0xFFFF.
            char text[2048];
            text[0] = '\0';
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            PrintBox(text);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

UnzipWindow StartFront()
{
    HINSTANCE instance = GetModuleHandleA(NULL);
    // The engine's own texts and boxes serve: this program's string table, the system's caption.
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "TkUnzipOwner";
    RegisterClassA(&windowClass);
    owner = CreateWindowA("TkUnzipOwner", "tkunzip", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL,
                          instance, NULL);
    hook = SetWindowsHookExA(WH_CBT, CbtHook, NULL, GetCurrentThreadId());
    return owner;
}

void StopFront()
{
    if (hook)
        UnhookWindowsHookEx(hook);
    if (owner)
        DestroyWindow(owner);
}
