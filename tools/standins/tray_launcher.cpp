// Stand-in for the product's tray launcher (TRAY_LAUNCHER_PROGRAM): announces itself and closes on command.
//
// While it runs it holds the global atom TRAY_LAUNCHER_ATOM and keeps its window's handle as decimal
// text in HKEY_CURRENT_USER TRAY_LAUNCHER_KEY, value TRAY_LAUNCHER_VALUE; WM_COMMAND with
// TRAY_LAUNCHER_CLOSE_COMMAND or WM_CLOSE ends it, and it removes the atom and the value as it ends.
// For tests: /noatom leaves out the atom, /novalue the registry value.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "common/product.h"

namespace {
const char kClassName[] = "TarvikTrayletStandin";

ATOM announced;
bool valueWritten;

void WriteHandle(HWND wnd)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, TRAY_LAUNCHER_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(wnd)));
    valueWritten = RegSetValueExA(key, TRAY_LAUNCHER_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                                  static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
}

void RemoveAnnouncement()
{
    if (announced)
        GlobalDeleteAtom(announced);
    announced = 0;
    if (valueWritten) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, TRAY_LAUNCHER_KEY, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, TRAY_LAUNCHER_VALUE);
            RegCloseKey(key);
        }
    }
    valueWritten = false;
}

LRESULT CALLBACK LauncherWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_COMMAND:
        if (wp == TRAY_LAUNCHER_CLOSE_COMMAND) {
            DestroyWindow(wnd);
            return 0;
        }
        break;
    case WM_DESTROY:
        RemoveAnnouncement();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}
}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR cmdline, int)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = LauncherWndProc;
    wc.hInstance = inst;
    wc.lpszClassName = kClassName;
    if (!RegisterClassA(&wc))
        return 1;
    // A hidden top-level window, as a launcher that lives in the notification area has.
    HWND wnd = CreateWindowA(kClassName, "Tarvik Traylet", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                             inst, nullptr);
    if (!wnd)
        return 1;
    if (!std::strstr(cmdline, "/novalue"))
        WriteHandle(wnd);
    if (!std::strstr(cmdline, "/noatom"))
        announced = GlobalAddAtomA(TRAY_LAUNCHER_ATOM);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    RemoveAnnouncement();
    return 0;
}
