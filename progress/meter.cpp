// The "Meter" control: range and position in a record of its own, a percentage in two colours.
#include "progress/meter.h"

#include <stdlib.h>

#include "common/window_messages.h"

// Window extra data: the two 32-bit slots of the class, range and position as the meter last
// painted them (and its final position). Under Wine each write of a slot is a round trip to the
// server, so the values themselves live in a record of the window's own (GWLP_USERDATA, allocated
// at WM_CREATE, freed at WM_NCDESTROY), and the slots follow it only when the picture moves.
const int METER_RANGE_OFFSET = 0;
const int METER_POS_OFFSET = 4;
const int METER_EXTRA_BYTES = 8;
// The percentage of a 32-bit position over a range of at least 1: at most 429,496,729,500, a
// percent sign and the terminator.
const int METER_TEXT_CHARS = 16;

static_assert(MM_SETRANGE == WM_USER, "the meter's messages begin at WM_USER");

// Range and position, read back whole, so that an archive of more than 65,535 units (671 MB)
// still shows a meter that only grows; the percentage the meter was last repainted for, and the
// values the slots hold.
struct MeterRecord {
    DWORD range;
    DWORD position;
    int repainted;
    unsigned long long shownPercent;
    DWORD slotRange;
    DWORD slotPosition;
};

static MeterRecord *RecordOf(HWND window)
{
    return reinterpret_cast<MeterRecord *>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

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

static void PaintMeter(HWND window)
{
    MeterRecord *record = RecordOf(window);
    DWORD range = record ? record->range : 0;
    DWORD position = record ? record->position : 0;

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

static void WriteSlot(HWND window, int offset, DWORD value, DWORD &held)
{
    if (held != value) {
        SetWindowLongA(window, offset, (LONG)value);
        held = value;
    }
}

// The slots take the record's values: at each repaint and at the final position.
static void WriteSlots(HWND window, MeterRecord *record)
{
    WriteSlot(window, METER_RANGE_OFFSET, record->range, record->slotRange);
    WriteSlot(window, METER_POS_OFFSET, record->position, record->slotPosition);
}

// After a set: when the percentage has changed since the last repaint, the meter repaints at
// once, without erasing, so that the bar moves while the worker runs. Between two percentages the
// bar may lag behind the position by less than 1 % of its width; a worker's many small steps cost
// a repaint about a hundred times a run.
static void ShowValues(HWND window, MeterRecord *record)
{
    unsigned long long percent = PictureOf(record->range, record->position, 0).percent;
    if (record->repainted && percent == record->shownPercent) {
        if (record->position == record->range)
            WriteSlots(window, record);
        return;
    }
    record->repainted = 1;
    record->shownPercent = percent;
    WriteSlots(window, record);
    InvalidateRect(window, NULL, FALSE);
    UpdateWindow(window);
}

LRESULT CALLBACK MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        MeterRecord *record = static_cast<MeterRecord *>(calloc(1, sizeof(MeterRecord)));
        if (!record)
            return -1;  // no meter without its values: the creation fails
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
        SendMessageA(window, MM_SETRANGE, 100, 0);
        SendMessageA(window, MM_SETPOS, 50, 0);
        return 0;
    }
    case WM_NCDESTROY:
        free(RecordOf(window));
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        break;
    case MM_SETRANGE:
    case MM_SETPOS: {
        MeterRecord *record = RecordOf(window);
        if (record) {
            (message == MM_SETRANGE ? record->range : record->position) = (DWORD)wParam;
            ShowValues(window, record);
        }
        return 0;
    }
    case MM_GETRANGE: {
        MeterRecord *record = RecordOf(window);
        return record ? record->range : 0;
    }
    case MM_GETPOS: {
        MeterRecord *record = RecordOf(window);
        return record ? record->position : 0;
    }
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_PAINT:
        PaintMeter(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
