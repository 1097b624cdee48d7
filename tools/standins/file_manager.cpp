// Stand-in for the Windows File Manager with the product's extension loaded.
//
// Usage: standin_winfile.exe <extension DLL> [/keep]
// Holds the DLL file open and shows a frame window of class FILE_MANAGER_FRAME_CLASS. The
// reload-extensions message makes it let go of the file, as the File Manager does when the extension is no
// longer listed; with /keep it never lets go. WM_CLOSE ends it.
#include <windows.h>

#include <cstring>
#include <string>

#include "common/product.h"

namespace {

HANDLE extension = INVALID_HANDLE_VALUE;
bool keep;

LRESULT CALLBACK FrameWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case FILE_MANAGER_RELOAD_EXTENSIONS:
        if (!keep && extension != INVALID_HANDLE_VALUE) {
            CloseHandle(extension);
            extension = INVALID_HANDLE_VALUE;
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

// The first argument, quoted or not.
std::string FirstArgument(const char *cmdline)
{
    while (*cmdline == ' ')
        ++cmdline;
    if (*cmdline == '"') {
        const char *end = std::strchr(cmdline + 1, '"');
        return end ? std::string(cmdline + 1, end) : std::string(cmdline + 1);
    }
    const char *end = std::strchr(cmdline, ' ');
    return end ? std::string(cmdline, end) : std::string(cmdline);
}
}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR cmdline, int)
{
    keep = std::strstr(cmdline, "/keep") != nullptr;
    std::string dll = FirstArgument(cmdline);
    extension = CreateFileA(dll.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (extension == INVALID_HANDLE_VALUE)
        return 1;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FrameWndProc;
    wc.hInstance = inst;
    wc.lpszClassName = FILE_MANAGER_FRAME_CLASS;
    if (!RegisterClassA(&wc))
        return 1;
    HWND wnd = CreateWindowA(FILE_MANAGER_FRAME_CLASS, "File Manager", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             320, 200, nullptr, nullptr, inst, nullptr);
    if (!wnd)
        return 1;
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (extension != INVALID_HANDLE_VALUE)
        CloseHandle(extension);
    return 0;
}
