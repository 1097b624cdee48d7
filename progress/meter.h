// The "Meter" control: a percentage bar drawn in the two highlight colours.
#ifndef TK_METER_H
#define TK_METER_H

#include <windows.h>

void RegisterMeterClass(HINSTANCE instance);
LRESULT CALLBACK MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
