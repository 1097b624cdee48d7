// Window placement.
#ifndef TK_WINDOW_H
#define TK_WINDOW_H

#include <windows.h>

// Centres the window on the primary screen, keeping its size and Z order.
void CenterWindow(HWND window);

#endif
