// AppendProductFolder: a chosen folder becomes a Tarvik folder unless it already is one.
#include "installdir/browse_rule.h"

#include <string.h>

#include "common/names.h"

static const char productFolder[] = "Tarvik";
static const size_t productFolderChars = sizeof productFolder - 1;

// Compares the start of text with "tarvik" byte by byte, folding only ASCII letters, so that a
// double-byte character is never mistaken for one of the letters.
static int BeginsWithProductName(const char *text)
{
    for (size_t i = 0; i < productFolderChars; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c >= 'A' && c <= 'Z')
            c = (unsigned char)(c - 'A' + 'a');
        unsigned char expected = (unsigned char)productFolder[i];
        if (expected >= 'A' && expected <= 'Z')
            expected = (unsigned char)(expected - 'A' + 'a');
        if (c != expected)
            return 0;  // also ends the comparison at the terminating zero of a shorter text
    }
    return 1;
}

int AppendProductFolder(char *path, size_t size)
{
    const char *last = FindLastSeparator(path);
    if (last && BeginsWithProductName(last + 1))
        return 1;
    size_t length = strlen(path);
    size_t slash = (length > 0 && IsSlash((unsigned char)*LastChar(path))) ? 0 : 1;
    if (length + slash + productFolderChars + 1 > size)
        return 0;
    EnsureTrailingSlash(path);
    memcpy(path + length + slash, productFolder, productFolderChars + 1);
    return 1;
}
