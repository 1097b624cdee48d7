// The progress dialog's template, read back word by word from the linked resources.
#include <windows.h>

#include <gtest/gtest.h>

#include "res/dialog.h"
#include "tests/support/dialog_template.h"

// Both tests read the IDD_PROGRESS template through ReadDialogTemplate and compare it with
// literals, first the dialog's own fields, then its controls, so a change to the resource must be
// matched here.
TEST(ProgressTemplate, DialogHeaderIsExactlyTheTable)
{
    DialogTemplate t = ReadDialogTemplate(IDD_PROGRESS);
    ASSERT_TRUE(t.found) << "no US English dialog resource 300";
    ASSERT_FALSE(t.extended);
    // WS_POPUP, WS_CAPTION and WS_SYSMENU give 0x80C80000; DS_MODALFRAME (0x80) and DS_SETFONT
    // (0x40) add 0xC0. DS_SETFONT makes the template carry a point size and font.
    EXPECT_EQ(t.style, 0x80C800C0u) << std::hex << t.style;  // hidden: no WS_VISIBLE
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_EQ(t.menu, "");
    EXPECT_EQ(t.className, "");
    EXPECT_EQ(t.title, "");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.font, "MS Shell Dlg");
}

TEST(ProgressTemplate, ControlsInTemplateOrder)
{
    static const struct {
        WORD id;
        // Predefined classes are stored as ordinals: 0x82 is a static control, 0x80 a button.
        const char *className;
        const char *text;
        DWORD style;
    } expected[] = {
        {ID_INSTALLING, "#0x82", "Installing", WS_CHILD | WS_VISIBLE | SS_CENTER},
        {ID_FILENAME, "#0x82", "", WS_CHILD | WS_VISIBLE | SS_CENTER},
        {ID_METER, "meter", "", WS_CHILD | WS_VISIBLE | WS_BORDER},
        {IDCANCEL, "#0x80", "&Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    };
    DialogTemplate t = ReadDialogTemplate(IDD_PROGRESS);
    ASSERT_TRUE(t.found);
    // Has to end the test on a mismatch: the loop indexes expected by t.items, so a fifth control
    // would read past its four rows.
    ASSERT_EQ(t.items.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < t.items.size(); ++i) {
        const TemplateItem &item = t.items[i];
        SCOPED_TRACE(testing::Message() << "control " << i << " (id " << expected[i].id << ")");
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.className, expected[i].className);
        EXPECT_EQ(item.text, expected[i].text);
        EXPECT_EQ(item.style, expected[i].style) << std::hex << item.style;
        EXPECT_EQ(item.exStyle, 0u);
    }
}
