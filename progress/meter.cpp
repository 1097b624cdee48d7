// The "Meter" control: range and position in window extra data, a percentage in two colours.
#include "progress/meter.h"

#include "common/window_messages.h"

// Window extra data: two 32-bit slots, read back whole, so that an archive of more than 65,535
// units (671 MB) still shows a meter that only grows.
#define METER_RANGE_OFFSET 0
#define METER_POS_OFFSET 4
#define METER_EXTRA_BYTES 8
// The percentage of a 32-bit position over a range of at least 1: at most 429,496,729,500, a
// percent sign and the terminator.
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

// What a range and a position show in a client area of the given width: the percentage and the
// split between the done part and the rest. The products are taken in 64 bits; the split stops at
// the width, which draws the same pixels as a done part reaching past it.
struct MeterPicture {
    unsigned long long percent;
    int split;
};

static MeterPicture PictureOf(DWORD range, DWORD position, int width)
{
    if (range == 0) {
        range = 1;
        position = 0;
    }
    MeterPicture picture;
    picture.percent = (unsigned long long)position * 100 / range;
    unsigned long long split = (unsigned long long)position * (unsigned)width / range;
    picture.split = split < (unsigned)width ? (int)split : width;
    return picture;
}

// "%d%%" of a 64-bit percentage, which wsprintfA cannot format; returns the text's length.
static int FormatPercent(unsigned long long percent, char (&text)[METER_TEXT_CHARS])
{
    char digits[METER_TEXT_CHARS];
    int count = 0;
    do {
        digits[count++] = (char)('0' + percent % 10);
        percent /= 10;
    } while (percent);  // at most 12 digits: 2^32 - 1 times 100
    int length = 0;
    while (count)
        text[length++] = digits[--count];
    text[length++] = '%';
    text[length] = '\0';
    return length;
}

static int ClientWidth(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    return client.right;
}

static void PaintMeter(HWND window)
{
    DWORD range = (DWORD)SendMessageA(window, MM_GETRANGE, 0, 0);
    DWORD position = (DWORD)SendMessageA(window, MM_GETPOS, 0, 0);

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    SetTextAlign(dc, TA_CENTER);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));

    RECT client;
    GetClientRect(window, &client);
    int width = client.right;
    int height = client.bottom;
    MeterPicture picture = PictureOf(range, position, width);
    char text[METER_TEXT_CHARS];
    int length = FormatPercent(picture.percent, text);
    SIZE letter;
    GetTextExtentPoint32A(dc, "X", 1, &letter);
    int x = width / 2;
    int y = (height - letter.cy) / 2;

    // The done part: filled with the highlight colour, its share of the text in highlight text.
    RECT done = {0, 0, picture.split, height};
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &done, text, length, NULL);

    // The rest: the same text with the two colours swapped.
    COLORREF textColor = GetTextColor(dc);
    SetTextColor(dc, GetBkColor(dc));
    SetBkColor(dc, textColor);
    RECT rest = {picture.split, 0, width, height};
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, length, NULL);

    EndPaint(window, &paint);
}

// Stores a slot. When the percentage or the split changes, repaints at once, without erasing, so
// the bar moves while the worker runs; otherwise the picture is already right and nothing is
// painted: a worker's many small steps cost a repaint only when the bar or its text moves.
static void SetSlot(HWND window, int offset, WPARAM value)
{
    if ((DWORD)GetWindowLongA(window, offset) == (DWORD)value)
        return;
    int width = ClientWidth(window);
    MeterPicture before = PictureOf((DWORD)GetWindowLongA(window, METER_RANGE_OFFSET),
                                    (DWORD)GetWindowLongA(window, METER_POS_OFFSET), width);
    SetWindowLongA(window, offset, (LONG)value);
    MeterPicture after = PictureOf((DWORD)GetWindowLongA(window, METER_RANGE_OFFSET),
                                   (DWORD)GetWindowLongA(window, METER_POS_OFFSET), width);
    if (before.percent == after.percent && before.split == after.split)
        return;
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
        return (DWORD)GetWindowLongA(window, METER_RANGE_OFFSET);
    case MM_GETPOS:
        return (DWORD)GetWindowLongA(window, METER_POS_OFFSET);
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_PAINT:
        PaintMeter(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
