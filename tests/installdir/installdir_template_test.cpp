// The install-folder dialog's template, read back word by word from the linked resources.
#include <windows.h>

#include <gtest/gtest.h>

#include "res/dialog.h"
#include "tests/support/dialog_template.h"

namespace {
struct ExpectedItem {
    // The template stores a 16-bit id, so a control declared with id -1, as the "&Install to:"
    // label is, reads back as 0xFFFF.
    WORD id;
    // "#0x" marks a predefined window class given by its ordinal: 0x80 is a button, 0x81 an edit
    // field, 0x82 a static text.
    const char *className;
    const char *text;
    DWORD style;  // besides WS_CHILD | WS_VISIBLE
};

const ExpectedItem installToItems[] = {
    {ID_INFOTEXT, "#0x82", "Setup will install Tarvik into the following folder, which it will create if necessary.",
     SS_LEFT},
    {ID_PROMPTTEXT, "#0x82",
     "If you want to install Tarvik in a different folder and/or drive, type the name of the folder below:", SS_LEFT},
    {0xFFFF, "#0x82", "&Install to:", SS_LEFT},
    {ID_DESTPATH, "#0x81", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_OEMCONVERT},
    {ID_BROWSE, "#0x80", "&Browse...", BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, "#0x80", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, "#0x80", "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};
}  // namespace

TEST(InstallToTemplate, DialogHeaderIsExactlyTheTable)
{
    DialogTemplate t = ReadDialogTemplate(IDD_INSTALLTO);
    ASSERT_TRUE(t.found) << "no US English dialog resource 100";
    ASSERT_FALSE(t.extended);
    // Equality also rejects extra style bits; DS_SETFONT has to be there for the template to carry
    // the point size and font checked below.
    EXPECT_EQ(t.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT))
        << std::hex << t.style;
    EXPECT_EQ(t.exStyle, 0u);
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
    // Stops the test on a count mismatch, since the loop indexes the table by the template's
    // count.
    ASSERT_EQ(t.items.size(), sizeof installToItems / sizeof installToItems[0]);
    for (size_t i = 0; i < t.items.size(); ++i) {
        const ExpectedItem &e = installToItems[i];
        const TemplateItem &item = t.items[i];
        SCOPED_TRACE(testing::Message() << "control " << i << " (" << e.text << ")");
        EXPECT_EQ(item.id, e.id);
        EXPECT_EQ(item.className, e.className);
        EXPECT_EQ(item.text, e.text);
        // SS_LEFT is 0, so a plain text must read back as exactly 0x50000000.
        EXPECT_EQ(item.style, e.style | WS_CHILD | WS_VISIBLE) << std::hex << item.style;
        EXPECT_EQ(item.exStyle, 0u);
    }
}
