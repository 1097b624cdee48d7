// The install-folder dialog's template, read back word by word from the linked resources.
#include <windows.h>

#include <gtest/gtest.h>

#include "res/dialog.h"
#include "tests/support/dialog_template.h"

namespace {
// The class is written the way ReadDialogTemplate gives a predefined class stored as an ordinal:
// #0x80 is a button, #0x81 an edit field and #0x82 a static text.
struct ExpectedItem {
    WORD id;
    const char *className;
    const char *text;
    short x, y, cx, cy;
    DWORD style;  // besides WS_CHILD | WS_VISIBLE
};

const ExpectedItem installToItems[] = {
    {ID_INFOTEXT, "#0x82", "Setup will install Tarvik into the following folder, which it will create if necessary.",
     8, 8, 201, 16, SS_LEFT},
    {ID_PROMPTTEXT, "#0x82",
     "If you want to install Tarvik in a different folder and/or drive, type the name of the folder below:",
     8, 32, 201, 16, SS_LEFT},
    {0xFFFF, "#0x82", "&Install to:", 8, 52, 36, 8, SS_LEFT},
    {ID_DESTPATH, "#0x81", "", 8, 64, 137, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_OEMCONVERT},
    {ID_BROWSE, "#0x80", "&Browse...", 151, 63, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, "#0x80", "OK", 46, 83, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, "#0x80", "Cancel", 114, 83, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
}  // namespace

TEST(InstallToTemplate, DialogHeaderIsExactlyTheTable)
{
    DialogTemplate t = ReadDialogTemplate(IDD_INSTALLTO);
    ASSERT_TRUE(t.found) << "no US English dialog resource 100";
    ASSERT_FALSE(t.extended);
    EXPECT_EQ(IDD_INSTALLTO, 100);
    // The styles are compared as a whole, so an extra bit fails as well as a lacking one.
    // DS_SETFONT is what puts the point size and font name checked below into the template.
    EXPECT_EQ(t.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT))
        << std::hex << t.style;
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_EQ(t.x, 38);
    EXPECT_EQ(t.y, 32);
    EXPECT_EQ(t.cx, 209);
    EXPECT_EQ(t.cy, 103);
    EXPECT_EQ(t.menu, "");
    EXPECT_EQ(t.className, "");
    EXPECT_EQ(t.title, "");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.font, "MS Shell Dlg");
}

TEST(InstallToTemplate, ControlsInTemplateOrder)
{
    DialogTemplate t = ReadDialogTemplate(IDD_INSTALLTO);
    ASSERT_TRUE(t.found);
    // The loop indexes both lists with one counter, so a differing count has to end the test
    // before a longer template reads past the table.
    ASSERT_EQ(t.items.size(), sizeof installToItems / sizeof installToItems[0]);
    for (size_t i = 0; i < t.items.size(); ++i) {
        const ExpectedItem &e = installToItems[i];
        const TemplateItem &item = t.items[i];
        SCOPED_TRACE(testing::Message() << "control " << i << " (" << e.text << ")");
        EXPECT_EQ(item.id, e.id);
        EXPECT_EQ(item.className, e.className);
        EXPECT_EQ(item.text, e.text);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
        EXPECT_EQ(item.style, e.style | WS_CHILD | WS_VISIBLE) << std::hex << item.style;
        EXPECT_EQ(item.exStyle, 0u);
    }
}
