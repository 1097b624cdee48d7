// CenterWindow puts the window's centre on the screen's centre, keeping its size.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/window.h"

// Creates a popup window at the corner of the screen for each size, lets CenterWindow move it, and
// compares its rectangle with one worked out from the screen size. The odd size pins down the
// rounding.
TEST(CenterWindow, CentresSmallAndOversizedWindows)
{
    int screenW = GetSystemMetrics(SM_CXSCREEN);
    int screenH = GetSystemMetrics(SM_CYSCREEN);
    static const struct {
        int width, height;
    } cases[] = {{200, 100}, {201, 99}, {3000, 2000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, c.width, c.height, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        CenterWindow(window);
        RECT rect;
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.right - rect.left, c.width);
        EXPECT_EQ(rect.bottom - rect.top, c.height);
        // A window larger than the screen is not clamped: 3000 on a screen 1024 wide gives (1024 -
        // 3000) / 2 = -988.
        EXPECT_EQ(rect.left, (screenW - c.width) / 2);
        EXPECT_EQ(rect.top, (screenH - c.height) / 2);
        DestroyWindow(window);
    }
}
