// The progress dialog's template, read back word by word from the linked resources.
#include <windows.h>

#include <gtest/gtest.h>

#include "res/dialog.h"
#include "tests/support/dialog_template.h"

TEST(ProgressTemplate, DialogHeaderIsExactlyTheTable)
{
    DialogTemplate t = ReadDialogTemplate(IDD_PROGRESS);
    ASSERT_TRUE(t.found) << "no US English dialog resource 300";
    ASSERT_FALSE(t.extended);
    EXPECT_EQ(IDD_PROGRESS, 300);
    EXPECT_EQ(t.style, 0x80C800C0u) << std::hex << t.style;  // hidden: no WS_VISIBLE
    EXPECT_EQ(t.exStyle, 0u);
    // Position and size are in dialog units, which scale with the font checked below, so a change
    // of font changes the size in pixels. The position does not last: the dialog centres itself
    // when created.
    EXPECT_EQ(t.x, 10);
    EXPECT_EQ(t.y, 19);
    EXPECT_EQ(t.cx, 188);
    EXPECT_EQ(t.cy, 70);
    EXPECT_EQ(t.menu, "");
    EXPECT_EQ(t.className, "");
    EXPECT_EQ(t.title, "");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.font, "MS Shell Dlg");
}

TEST(ProgressTemplate, ControlsInTemplateOrder)
{
    // Ids stand as numbers so that a renumbering shows up; the checks at the end tie them to their
    // names. "#0x82" is the predefined static class and "#0x80" the button class. Meter and button
    // are centred in the 188 units of width: 16 + 156 + 16 and 69 + 50 + 69.
    static const struct {
        WORD id;
        const char *className;
        const char *text;
        short x, y, cx, cy;
        DWORD style;
    } expected[] = {
        {103, "#0x82", "Installing", 0, 6, 188, 8, WS_CHILD | WS_VISIBLE | SS_CENTER},
        {104, "#0x82", "", 0, 18, 188, 8, WS_CHILD | WS_VISIBLE | SS_CENTER},
        {100, "meter", "", 16, 30, 156, 12, WS_CHILD | WS_VISIBLE | WS_BORDER},
        {IDCANCEL, "#0x80", "&Cancel", 69, 48, 50, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    };
    DialogTemplate t = ReadDialogTemplate(IDD_PROGRESS);
    ASSERT_TRUE(t.found);
    // Must hold before the loop, which uses one index for both lists. Controls are compared by
    // place, so swapping two of them fails as well.
    ASSERT_EQ(t.items.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < t.items.size(); ++i) {
        const TemplateItem &item = t.items[i];
        SCOPED_TRACE(testing::Message() << "control " << i << " (id " << expected[i].id << ")");
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.className, expected[i].className);
        EXPECT_EQ(item.text, expected[i].text);
        EXPECT_EQ(item.x, expected[i].x);
        EXPECT_EQ(item.y, expected[i].y);
        EXPECT_EQ(item.cx, expected[i].cx);
        EXPECT_EQ(item.cy, expected[i].cy);
        EXPECT_EQ(item.style, expected[i].style) << std::hex << item.style;
        EXPECT_EQ(item.exStyle, 0u);
    }
    EXPECT_EQ(ID_METER, 100);
    EXPECT_EQ(ID_INSTALLING, 103);
    EXPECT_EQ(ID_FILENAME, 104);
}
