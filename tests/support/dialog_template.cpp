// ReadDialogTemplate: walks the words of a DLGTEMPLATE and its DLGITEMTEMPLATEs.
#include "tests/support/dialog_template.h"

#include <stdio.h>

namespace {
// Reads a classic dialog template out of the running executable's resources into plain fields. One
// cursor moves through the data a WORD at a time, and the reading calls advance it, so
// ReadDialogTemplate must make them in the exact order of the binary layout: header, optional
// font, then the items. A missing resource gives a result with found still false, and an extended
// template is only flagged, with its other fields left at their defaults.
struct Reader {
    const WORD *p;
    WORD Word() { return *p++; }
    DWORD Dword()
    {
        // The low word is read in its own statement because both reads move p and C++ does not fix
        // the order in which operands of | are evaluated.
        DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    // A zero-terminated UTF-16 string of ASCII characters (all these templates hold).
    std::string String()
    {
        std::string text;
        while (WORD c = Word())
            text += c < 128 ? static_cast<char>(c) : '?';
        return text;
    }
    // sz_Or_Ord: 0 = none, 0xFFFF then an ordinal, else a string.
    std::string StringOrOrdinal()
    {
        if (*p == 0xFFFF) {
            ++p;
            char ordinal[16];
            snprintf(ordinal, sizeof ordinal, "#0x%X", Word());
            return ordinal;
        }
        return String();
    }
    void AlignDword()
    {
        // Tests the address itself; as p moves by two bytes, at most one word of padding is
        // skipped.
        while (reinterpret_cast<ULONG_PTR>(p) % 4)
            ++p;
    }
};
}  // namespace

DialogTemplate ReadDialogTemplate(int id)
{
    DialogTemplate result;
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceExA(module, RT_DIALOG, MAKEINTRESOURCEA(id),
                                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!resource)
        return result;
    result.found = true;
    Reader r{static_cast<const WORD *>(LockResource(LoadResource(module, resource)))};
    // An extended template starts with the words 1 and 0xFFFF, where a classic one holds its
    // style. They are peeked at without moving p.
    if (r.p[0] == 1 && r.p[1] == 0xFFFF) {
        result.extended = true;
        return result;
    }
    result.style = r.Dword();
    result.exStyle = r.Dword();
    WORD count = r.Word();
    result.x = r.Short();
    result.y = r.Short();
    result.cx = r.Short();
    result.cy = r.Short();
    result.menu = r.StringOrOrdinal();
    result.className = r.StringOrOrdinal();
    result.title = r.String();
    // The point size and font name are present only with DS_SETFONT; reading them regardless would
    // shift every item after them.
    if (result.style & DS_SETFONT) {
        result.pointSize = r.Word();
        result.font = r.String();
    }
    for (WORD i = 0; i < count; ++i) {
        r.AlignDword();
        TemplateItem item;
        item.style = r.Dword();
        item.exStyle = r.Dword();
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        item.id = r.Word();
        item.className = r.StringOrOrdinal();
        item.text = r.StringOrOrdinal();
        // Creation data: a byte count that includes the count's own word, or 0 for none.
        WORD extra = r.Word();
        // Rounds the remaining bytes up to whole words: for extra = 5, three bytes are left and (5
        // - 2 + 1) / 2 skips 2 words.
        if (extra > 2)
            r.p += (extra - 2 + 1) / 2;
        result.items.push_back(item);
    }
    return result;
}
