// The meter control, checked by the pixels it paints into its window and by its messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/window_messages.h"
#include "progress/meter.h"

namespace {
// A host window with one meter of a known client size, on screen at the top left.
class MeterTest : public testing::Test {
protected:
    static constexpr int clientWidth = 300;
    static constexpr int clientHeight = 24;

    void SetUp() override
    {
        RegisterMeterClass(GetModuleHandleA(nullptr));
        host = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, clientWidth + 40,
                               clientHeight + 40, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(host, nullptr);
        meter = CreateWindowExA(0, "Meter", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, clientWidth + 2,
                                clientHeight + 2, host, reinterpret_cast<HMENU>(100), GetModuleHandleA(nullptr),
                                nullptr);
        ASSERT_NE(meter, nullptr);
        RECT client;
        GetClientRect(meter, &client);
        ASSERT_EQ(client.right, clientWidth);
        ASSERT_EQ(client.bottom, clientHeight);
        UpdateWindow(host);
        Drain();
    }
    void TearDown() override
    {
        if (host)
            DestroyWindow(host);
    }

    static void Drain()
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }

    // A top-down 32-bit bitmap of the client area's size, its pixels at *bits.
    HBITMAP CreateClientBitmap(HDC memory, void **bits)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = clientWidth;
        info.bmiHeader.biHeight = -clientHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        return CreateDIBSection(memory, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    }

    // The meter's client area as it stands in its window, one COLORREF per pixel.
    std::vector<COLORREF> Pixels()
    {
        GdiFlush();
        HDC windowDc = GetDC(meter);
        HDC memory = CreateCompatibleDC(windowDc);
        void *bits = nullptr;
        HBITMAP bitmap = CreateClientBitmap(memory, &bits);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, clientWidth, clientHeight, windowDc, 0, 0, SRCCOPY);
        GdiFlush();
        std::vector<COLORREF> pixels(clientWidth * clientHeight);
        const DWORD *p = static_cast<const DWORD *>(bits);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(meter, windowDc);
        return pixels;
    }

    // Where a text drawn as the meter places it, in the font of the meter's device context,
    // would put ink: black text on white in a memory bitmap, true for every inked pixel.
    std::vector<bool> TextMask(const std::string &text)
    {
        HDC windowDc = GetDC(meter);
        HFONT font = static_cast<HFONT>(GetCurrentObject(windowDc, OBJ_FONT));
        HDC memory = CreateCompatibleDC(windowDc);
        void *bits = nullptr;
        HBITMAP bitmap = CreateClientBitmap(memory, &bits);
        HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        HGDIOBJ oldFont = SelectObject(memory, font);
        RECT all = {0, 0, clientWidth, clientHeight};
        SetBkColor(memory, RGB(255, 255, 255));
        SetTextColor(memory, RGB(0, 0, 0));
        SetTextAlign(memory, TA_CENTER | TA_TOP);
        SIZE letter;
        GetTextExtentPoint32A(memory, "X", 1, &letter);
        ExtTextOutA(memory, clientWidth / 2, (clientHeight - letter.cy) / 2, ETO_OPAQUE, &all, text.c_str(),
                    static_cast<int>(text.size()), nullptr);
        GdiFlush();
        std::vector<bool> mask(clientWidth * clientHeight);
        const DWORD *p = static_cast<const DWORD *>(bits);
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = (p[i] & 0xFFFFFF) != 0xFFFFFF;
        SelectObject(memory, oldFont);
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(meter, windowDc);
        return mask;
    }

    // True when every channel of c lies between fill and ink; strength is how far c has gone from
    // fill towards ink (0 to 1), measured on the channel where the two differ most.
    static bool BlendOf(COLORREF c, COLORREF fill, COLORREF ink, double &strength)
    {
        int best = 0;
        strength = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int v = (c >> shift) & 0xFF, f = (fill >> shift) & 0xFF, i = (ink >> shift) & 0xFF;
            int low = f < i ? f : i, high = f < i ? i : f;
            if (v < low - 2 || v > high + 2)
                return false;
            if (high - low > best) {
                best = high - low;
                strength = static_cast<double>(v > f ? v - f : f - v) / best;
            }
        }
        return true;
    }

    // Checks the painted meter: the bar filled to split in the highlight colour, the rest in the
    // highlight-text colour, and the text in the other colour of each half, inked exactly where
    // the expected text inks.
    void ExpectMeter(int split, const std::string &text)
    {
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
        ASSERT_NE(highlight, highlightText);
        std::vector<COLORREF> pixels = Pixels();
        std::vector<bool> expectedInk = TextMask(text);

        // Row 0 lies above the text: the fill alone.
        int filled = 0, unfilledOk = 0;
        for (int x = 0; x < clientWidth; ++x) {
            COLORREF c = pixels[x];
            if (x < split && c == highlight)
                ++filled;
            if (x >= split && c == highlightText)
                ++unfilledOk;
        }
        int expectedFilled = split < clientWidth ? split : clientWidth;
        EXPECT_EQ(filled, expectedFilled) << "highlight pixels in the top row";
        EXPECT_EQ(unfilledOk, clientWidth - expectedFilled) << "highlight-text pixels in the top row";

        // The font may be antialiased: an inked pixel is a blend of its half's fill and ink colours.
        int inkLeft = 0, inkRight = 0, wrongInk = 0, notABlend = 0;
        double strongestLeft = 0, strongestRight = 0;
        for (int y = 0; y < clientHeight; ++y)
            for (int x = 0; x < clientWidth; ++x) {
                COLORREF c = pixels[y * clientWidth + x];
                bool left = x < split;
                COLORREF fill = left ? highlight : highlightText;
                COLORREF ink = left ? highlightText : highlight;
                bool inked = c != fill;
                if (inked != expectedInk[y * clientWidth + x])
                    ++wrongInk;
                if (!inked)
                    continue;
                (left ? inkLeft : inkRight)++;
                double strength;
                if (!BlendOf(c, fill, ink, strength)) {
                    if (!notABlend++)
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << c
                                      << ", not between " << fill << " and " << ink;
                    continue;
                }
                double &strongest = left ? strongestLeft : strongestRight;
                if (strength > strongest)
                    strongest = strength;
            }
        EXPECT_EQ(wrongInk, 0) << "pixels where the text \"" << text << "\" is not drawn as expected";
        EXPECT_EQ(notABlend, 0);
        // The text in each half is drawn in that half's other colour.
        if (inkLeft) {
            EXPECT_GE(strongestLeft, 0.6) << "text in the filled part is in the highlight-text colour";
        }
        if (inkRight) {
            EXPECT_GE(strongestRight, 0.6) << "text in the rest is in the highlight colour";
        }
        lastInkLeft = inkLeft;
        lastInkRight = inkRight;
    }

    void Set(DWORD range, DWORD position)
    {
        SendMessageA(meter, MM_SETRANGE, range, 0);
        SendMessageA(meter, MM_SETPOS, position, 0);
    }

    HWND host = nullptr;
    HWND meter = nullptr;
    int lastInkLeft = 0, lastInkRight = 0;
};
}  // namespace

TEST_F(MeterTest, ClassIsRegisteredAsTheDialogNeedsIt)
{
    WNDCLASSA info;
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "meter", &info)) << "found in any case";
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(info.lpfnWndProc, MeterWndProc);
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, 8);
    EXPECT_EQ(info.hIcon, nullptr);
    EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(info.hbrBackground, nullptr);
    EXPECT_EQ(info.lpszMenuName, nullptr);
    EXPECT_EQ(SendMessageA(meter, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

// Range and position are whole 32-bit values, answered exactly by MM_GETRANGE and MM_GETPOS after
// every set: an archive of more than 65,535 units (671 MB) keeps a meter that only grows. The
// window's two slots hold them as of the last repaint, and at the final position.
TEST_F(MeterTest, SlotsAreReadBackWhole)
{
    EXPECT_EQ(SendMessageA(meter, MM_GETRANGE, 0, 0), 100) << "set at creation";
    EXPECT_EQ(SendMessageA(meter, MM_GETPOS, 0, 0), 50);
    EXPECT_EQ(GetWindowLongA(meter, 0), 100) << "painted at creation";
    EXPECT_EQ(GetWindowLongA(meter, 4), 50);
    static const DWORD values[] = {1, 65535, 65536, 70000, 700000, 0x12345678, 0xFFFFFFFE};
    for (DWORD value : values) {
        SCOPED_TRACE(testing::Message() << "value " << value);
        EXPECT_EQ(SendMessageA(meter, MM_SETPOS, 0, 0), 0);
        EXPECT_EQ(SendMessageA(meter, MM_SETRANGE, value, 0), 0);
        EXPECT_EQ(SendMessageA(meter, MM_SETPOS, value + 1, 0), 0);  // past 100 %: a repaint
        EXPECT_EQ(static_cast<DWORD>(SendMessageA(meter, MM_GETRANGE, 0, 0)), value);
        EXPECT_EQ(static_cast<DWORD>(SendMessageA(meter, MM_GETPOS, 0, 0)), value + 1);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(meter, 0)), value);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(meter, 4)), value + 1);
    }

    Set(1000, 0);
    static const struct {
        const char *name;
        UINT message;
        DWORD value;
        DWORD range, position;  // what the messages answer
        DWORD slotRange, slotPosition;
    } steps[] = {
        {"3 of 1000: 0 % still", MM_SETPOS, 3, 1000, 3, 1000, 0},
        {"10 of 1000: 1 %, repainted", MM_SETPOS, 10, 1000, 10, 1000, 10},
        {"19 of 1000: 1 % still", MM_SETPOS, 19, 1000, 19, 1000, 10},
        {"19 of 1900: 1 % still", MM_SETRANGE, 1900, 1900, 19, 1000, 10},
        {"1899 of 1900: 99 %", MM_SETPOS, 1899, 1900, 1899, 1900, 1899},
        {"1910 of 1900: 100 %", MM_SETPOS, 1910, 1900, 1910, 1900, 1910},
        {"1905 of 1900: 100 % still", MM_SETPOS, 1905, 1900, 1905, 1900, 1910},
        {"the final position, 100 % still", MM_SETPOS, 1900, 1900, 1900, 1900, 1900},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        SendMessageA(meter, step.message, step.value, 0);
        EXPECT_EQ(static_cast<DWORD>(SendMessageA(meter, MM_GETRANGE, 0, 0)), step.range);
        EXPECT_EQ(static_cast<DWORD>(SendMessageA(meter, MM_GETPOS, 0, 0)), step.position);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(meter, 0)), step.slotRange);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(meter, 4)), step.slotPosition);
    }
}

TEST_F(MeterTest, UnsetMeterShowsFiftyPercentWithTheLeftHalfFilled)
{
    ExpectMeter(clientWidth / 2, "50%");
    EXPECT_GT(lastInkLeft, 0) << "the text straddles the split";
    EXPECT_GT(lastInkRight, 0);
}

TEST_F(MeterTest, PaintsRangeAndPositionAsPercentAndBar)
{
    static const struct {
        const char *name;
        DWORD range, position;
        int split;
        const char *text;
    } cases[] = {
        {"range 0 shows 0 % and nothing filled", 0, 30, 0, "0%"},
        {"range 0, position 0", 0, 0, 0, "0%"},
        {"a third", 3, 1, clientWidth / 3, "33%"},
        {"position 0", 200, 0, 0, "0%"},
        {"full", 200, 200, clientWidth, "100%"},
        {"divisions truncate", 7, 3, 3 * clientWidth / 7, "42%"},
        // Past 16 bits the values count whole.
        {"range 70,000 and position 5,000", 70000, 5000, 21, "7%"},
        {"range 700,000 and position 350,000", 700000, 350000, clientWidth / 2, "50%"},
        {"range 80,000 and position 79,999", 80000, 79999, clientWidth - 1, "99%"},
        {"position 140,000 of 70,000", 70000, 140000, clientWidth, "200%"},
        {"the largest position over range 1", 1, 0xFFFFFFFF, clientWidth, "429496729500%"},
        {"beyond the range", 10, 25, 25 * clientWidth / 10, "250%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // From 700 %, the case's sets move the percentage: the meter repaints at once, no queue
        // drain needed, with the picture of the case's range and position.
        Set(1, 7);
        Set(c.range, c.position);
        ExpectMeter(c.split, c.text);
    }
}

TEST_F(MeterTest, NeverErasesItsBackground)
{
    // A fill the meter does not own, painted over the client area, stays where the meter does not
    // paint: nothing, since its two rectangles cover it all. Invalidate with erasing and check that
    // the meter's own colours alone are left.
    HDC dc = GetDC(meter);
    RECT all = {0, 0, clientWidth, clientHeight};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &all, green);
    DeleteObject(green);
    ReleaseDC(meter, dc);
    RedrawWindow(meter, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ExpectMeter(clientWidth / 2, "50%");
}

namespace {
// Counts the meter's WM_PAINT messages on the way to its own window procedure.
int paintsSeen;
LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        ++paintsSeen;
    return CallWindowProcA(MeterWndProc, window, message, wParam, lParam);
}
}  // namespace

// A set that leaves the percentage where it was paints nothing, neither at once nor later from
// the queue, also when the split would move (the bar lags by less than 1 % of its width); one
// that moves the percentage paints at once, with the split of that moment.
TEST_F(MeterTest, PaintsOnlyWhenThePercentageMoves)
{
    Set(1000, 0);
    Drain();
    SetWindowLongPtrA(meter, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountPaints));
    // The client area is 300 pixels wide.
    static const struct {
        const char *name;
        UINT message;
        DWORD value;
        bool paints;
    } steps[] = {
        {"the same position", MM_SETPOS, 0, false},
        {"3 of 1000: 0 % and split 0 still", MM_SETPOS, 3, false},
        {"4 of 1000: the split would reach 1, 0 % still", MM_SETPOS, 4, false},
        {"6 of 1000: 0 % still", MM_SETPOS, 6, false},
        {"10 of 1000: 1 %", MM_SETPOS, 10, true},
        {"13 of 1000: 1 % and split 3 still", MM_SETPOS, 13, false},
        {"the same range", MM_SETRANGE, 1000, false},
        {"range 1010: 1 % still", MM_SETRANGE, 1010, false},
        {"range 1400: 0 %", MM_SETRANGE, 1400, true},
        {"range 700,000: 0 % still, the split would go back to 0", MM_SETRANGE, 700000, false},
        {"350,000 of 700,000: 50 %", MM_SETPOS, 350000, true},
        {"350,001: 50 % and split 150 still", MM_SETPOS, 350001, false},
        {"352,334: the split would reach 151, 50 % still", MM_SETPOS, 352334, false},
        {"700,000: full", MM_SETPOS, 700000, true},
        {"700,001: 100 % and the bar full still", MM_SETPOS, 700001, false},
        {"707,000: 101 %", MM_SETPOS, 707000, true},
        {"range 0: 0 % and nothing filled", MM_SETRANGE, 0, true},
        {"range 0, another position: the same picture", MM_SETPOS, 5, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        paintsSeen = 0;
        SendMessageA(meter, step.message, step.value, 0);
        EXPECT_EQ(paintsSeen, step.paints ? 1 : 0) << "paints at once";
        RECT pending;
        EXPECT_FALSE(GetUpdateRect(meter, &pending, FALSE)) << "nothing left to paint later";
        Drain();
        EXPECT_EQ(paintsSeen, step.paints ? 1 : 0) << "paints after a queue drain";
        EXPECT_EQ(static_cast<DWORD>(SendMessageA(meter, step.message + 1, 0, 0)), step.value)
            << "the meter holds the value";
    }
    // What stands in the window is the last repaint's picture: 5 of a range 0.
    ExpectMeter(0, "0%");
    // A repaint draws the split of its moment: 352,334 of 700,000 lagged at 150 pixels, and 352,334
    // of 690,000 (51 %) draws 153.
    Set(700000, 352334);
    SendMessageA(meter, MM_SETRANGE, 690000, 0);
    ExpectMeter(352334 * 300 / 690000, "51%");
}

// The pixels that a set without a paint leaves are the meter's own: a fill drawn over the meter by
// someone else stays until a set moves the picture.
TEST_F(MeterTest, ASetThatMovesNothingLeavesThePixelsAlone)
{
    Set(1000, 500);
    HDC dc = GetDC(meter);
    RECT all = {0, 0, clientWidth, clientHeight};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &all, green);
    DeleteObject(green);
    ReleaseDC(meter, dc);
    SendMessageA(meter, MM_SETPOS, 501, 0);  // 50 %, split 150 still
    Drain();
    std::vector<COLORREF> pixels = Pixels();
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], RGB(0, 255, 0)) << "pixel " << i << " was painted";
    SendMessageA(meter, MM_SETPOS, 510, 0);  // 51 %
    ExpectMeter(153, "51%");
}
