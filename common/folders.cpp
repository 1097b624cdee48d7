// MakeDirPath and MakeDirRecursive.
#include "common/folders.h"

#include <direct.h>

#include "common/names.h"

int MakeDirPath(char *name)
{
    char *limit;
    if (name[0] == '\\' && name[1] == '\\') {
        char *shareStart = FindChar(name + 2, '\\');
        if (!*shareStart)
            return _mkdir(name);  // two backslashes and a server name alone
        limit = FindSeparator(shareStart + 1);
    } else if (IsAsciiLetter((unsigned char)name[0]) && name[1] == ':') {
        limit = name + 2;
    } else {
        limit = name;
    }
    if (!*limit)
        return _mkdir(name);  // a bare drive prefix, or server and share alone
    return MakeDirRecursive(name, limit);
}

int MakeDirRecursive(char *name, char *limit)
{
    if (_mkdir(name) == 0)
        return 0;
    char *split = FindLastSeparator(name);
    if (!split || split < limit)
        return -1;
    *split = '\0';
    int parent = MakeDirRecursive(name, limit);
    *split = '\\';
    if (parent == -1)
        return -1;
    return _mkdir(name) == 0 ? 0 : -1;
}
