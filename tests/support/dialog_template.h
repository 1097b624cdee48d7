// Reads a dialog template (the classic DLGTEMPLATE form) back from the test module's resources.
#ifndef TK_TEST_DIALOG_TEMPLATE_H
#define TK_TEST_DIALOG_TEMPLATE_H

#include <windows.h>

#include <string>
#include <vector>

struct TemplateItem {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::string className;  // a predefined class as "#0x80" .. "#0x85", else its name
    std::string text;
};

struct DialogTemplate {
    bool found = false;
    bool extended = false;  // a DLGTEMPLATEEX, which these templates must not be
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, className, title;
    WORD pointSize = 0;
    std::string font;
    std::vector<TemplateItem> items;
};

// The template of the id in US English (language 1033), or found == false.
DialogTemplate ReadDialogTemplate(int id);

#endif
