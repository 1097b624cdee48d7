// The "Meter" control: range and position in window extra data, a percentage in two colours.
#include "progress/meter.h"

#include "common/window_messages.h"

// Window extra data: two 32-bit slots, read back as their low 16-bit words.
#define METER_RANGE_OFFSET 0
#define METER_POS_OFFSET 4
#define METER_EXTRA_BYTES 8
// "%d%%" of a 16-bit position over a range of at least 1: at most 6,553,500 and a percent sign.
#define METER_TEXT_CHARS 16

void RegisterMeterClass(HINSTANCE instance)
{
    WNDCLASSA meterClass;
    meterClass.style = CS_HREDRAW | CS_VREDRAW;
    meterClass.lpfnWndProc = MeterWndProc;
    meterClass.cbClsExtra = 0;
    meterClass.cbWndExtra = METER_EXTRA_BYTES;
    meterClass.hInstance = instance;
    meterClass.hIcon = NULL;
    meterClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    meterClass.hbrBackground = NULL;  // the painting covers the whole client area
    meterClass.lpszMenuName = NULL;
    meterClass.lpszClassName = "Meter";
    RegisterClassA(&meterClass);
}

static void PaintMeter(HWND window)
{
    int range = (int)SendMessageA(window, MM_GETRANGE, 0, 0);
    int position = (int)SendMessageA(window, MM_GETPOS, 0, 0);
    if (range == 0) {
        range = 1;
        position = 0;
    }
    char text[METER_TEXT_CHARS];
    int length = wsprintfA(text, "%d%%", position * 100 / range);

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    SetTextAlign(dc, TA_CENTER);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));

    RECT client;
    GetClientRect(window, &client);
    int width = client.right;
    int height = client.bottom;
    int split = position * width / range;
    SIZE letter;
    GetTextExtentPoint32A(dc, "X", 1, &letter);
    int x = width / 2;
    int y = (height - letter.cy) / 2;

    // The done part: filled with the highlight colour, its share of the text in highlight text.
    RECT done = {0, 0, split, height};
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &done, text, length, NULL);

    // The rest: the same text with the two colours swapped.
    COLORREF textColor = GetTextColor(dc);
    SetTextColor(dc, GetBkColor(dc));
    SetBkColor(dc, textColor);
    RECT rest = {split, 0, width, height};
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, length, NULL);

    EndPaint(window, &paint);
}

// Stores a slot and repaints at once, without erasing, so the bar moves while the worker runs.
static void SetSlot(HWND window, int offset, WPARAM value)
{
    SetWindowLongA(window, offset, (LONG)value);
    InvalidateRect(window, NULL, FALSE);
    UpdateWindow(window);
}

LRESULT CALLBACK MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        SendMessageA(window, MM_SETRANGE, 100, 0);
        SendMessageA(window, MM_SETPOS, 50, 0);
        return 0;
    case MM_SETRANGE:
        SetSlot(window, METER_RANGE_OFFSET, wParam);
        return 0;
    case MM_SETPOS:
        SetSlot(window, METER_POS_OFFSET, wParam);
        return 0;
    case MM_GETRANGE:
        return (WORD)GetWindowWord(window, METER_RANGE_OFFSET);
    case MM_GETPOS:
        return (WORD)GetWindowWord(window, METER_POS_OFFSET);
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_PAINT:
        PaintMeter(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
