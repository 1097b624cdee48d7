// classwindow CLASS: shows a top-level window of the given class until WM_CLOSE (or 60 s pass).
// Lets tests produce another program's window of a class the setup looks for.
#include <windows.h>

#include <stdio.h>

static LRESULT CALLBACK ClassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_TIMER) {
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: classwindow CLASS\n");
        return 64;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ClassWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = argv[1];
    if (!RegisterClassA(&windowClass))
        return 1;
    HWND window = CreateWindowA(argv[1], argv[1], WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, instance,
                                nullptr);
    if (!window)
        return 1;
    SetTimer(window, 1, 60000, nullptr);  // never outlives a test that forgot it
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
