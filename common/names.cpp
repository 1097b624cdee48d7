// Name scanners and the trailing-backslash rule.
#include "common/names.h"

#include <windows.h>

// Scans path strings in the ANSI code page and classifies them as absolute or network folders. The
// scanners step with CharNextA, so a double-byte character's trail byte equal to a backslash is
// not taken for a separator. Forward searches without a match return the terminator, while
// backward ones return null.
bool IsAsciiLetter(int byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

bool IsSlash(int byte)
{
    return byte == '\\' || byte == '/';
}

static char *Next(const char *p)
{
    return CharNextA(p);
}

char *FindSeparator(const char *name)
{
    const char *p = name;
    while (*p && !IsSlash((unsigned char)*p))
        p = Next(p);
    return const_cast<char *>(p);
}

char *FindChar(const char *name, int byte)
{
    const char *p = name;
    // Both sides become unsigned, so bytes above 127 match whether passed as negative or positive.
    while (*p && (unsigned char)*p != (unsigned char)byte)
        p = Next(p);
    return const_cast<char *>(p);
}

char *FindLastSeparator(const char *name)
{
    const char *found = nullptr;
    for (const char *p = name; *p; p = Next(p))
        if (IsSlash((unsigned char)*p))
            found = p;
    return const_cast<char *>(found);
}

char *FindLastChar(const char *name, int byte)
{
    const char *found = nullptr;
    for (const char *p = name; *p; p = Next(p))
        if ((unsigned char)*p == (unsigned char)byte)
            found = p;
    return const_cast<char *>(found);
}

char *LastChar(const char *name)
{
    const char *last = name;
    for (const char *p = name; *p; p = Next(p))
        last = p;
    return const_cast<char *>(last);
}

void EnsureTrailingSlash(char *name)
{
    // An empty name gives the terminator here and becomes "\"; the buffer needs room for one more
    // character.
    char *last = LastChar(name);
    if (*last && IsSlash((unsigned char)*last))
        return;
    lstrcatA(name, "\\");
}

bool IsNetworkFolder(const char *name)
{
    // Both leading slashes must be the same character: "\\srv\pub" passes, "\/srv\pub" and
    // "\\srv\" fail.
    if (!IsSlash((unsigned char)name[0]) || name[1] != name[0])
        return false;
    const char *server = name + 2;
    const char *serverEnd = FindSeparator(server);
    if (serverEnd == server || !*serverEnd)
        return false;
    const char *share = serverEnd + 1;
    return *share && !IsSlash((unsigned char)*share);
}

bool IsAbsoluteFolder(const char *name)
{
    // "C:\x" is absolute; "C:x" and "C:" are not.
    if (IsAsciiLetter((unsigned char)name[0]) && name[1] == ':')
        return IsSlash((unsigned char)name[2]);
    return IsNetworkFolder(name);
}
