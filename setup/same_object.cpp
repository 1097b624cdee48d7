// IsSameFolder and IsSameFile: the identity of a file-system object, else its full long path.
#include "setup/same_object.h"

#include <windows.h>

#include "common/names.h"
#include "setup/setup_state.h"
#include "setup/suggest.h"

static bool useIdentity = true;

void UseFileIdentity(bool use)
{
    useIdentity = use;
}

// The volume and file index of the object the name leads to. No access is asked for, so that a
// file another program holds opens too and nothing is read or changed; no FILE_SHARE_DELETE,
// which Windows 95 to ME refuse as a parameter.
static bool ReadIdentity(const char *name, BY_HANDLE_FILE_INFORMATION *info)
{
    HANDLE object = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (object == INVALID_HANDLE_VALUE)
        return false;
    bool read = GetFileInformationByHandle(object, info) != FALSE;
    CloseHandle(object);
    // A file system that keeps no index (some network servers) reports 0 for every object: no
    // identity then, or every folder of the volume would be one.
    return read && (info->nFileIndexHigh || info->nFileIndexLow);
}

// The full path (separators as backslashes, "." and ".." resolved, a trailing separator dropped
// except a drive's root's) in its long-name form where that can be made; false when it does not fit.
static bool FullLongPath(const char *name, char *result)
{
    char full[TK_PATH_CHARS];
    char *filePart;
    DWORD length = GetFullPathNameA(name, TK_PATH_CHARS, full, &filePart);
    if (length == 0 || length >= (DWORD)TK_PATH_CHARS)
        return false;
    char *last = LastChar(full);
    if (IsSlash((unsigned char)*last) && !(length == 3 && full[1] == ':'))
        *last = '\0';
    if (!ExpandLongPath(full, result, TK_PATH_CHARS - 1))
        lstrcpyA(result, full);  // a root, or a name the expansion cannot walk: as resolved
    return true;
}

// Both names exist, are folders (folder set) or files (not set), and are one object.
static bool IsSameObject(const char *nameA, const char *nameB, bool folder)
{
    DWORD wanted = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
    DWORD attributesA = GetFileAttributesA(nameA);
    DWORD attributesB = GetFileAttributesA(nameB);
    if (attributesA == INVALID_FILE_ATTRIBUTES || attributesB == INVALID_FILE_ATTRIBUTES
        || (attributesA & FILE_ATTRIBUTE_DIRECTORY) != wanted || (attributesB & FILE_ATTRIBUTE_DIRECTORY) != wanted)
        return false;
    BY_HANDLE_FILE_INFORMATION infoA, infoB;
    if (useIdentity && ReadIdentity(nameA, &infoA) && ReadIdentity(nameB, &infoB))
        return infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber && infoA.nFileIndexHigh == infoB.nFileIndexHigh
               && infoA.nFileIndexLow == infoB.nFileIndexLow;
    char longA[TK_PATH_CHARS];
    char longB[TK_PATH_CHARS];
    return FullLongPath(nameA, longA) && FullLongPath(nameB, longB) && lstrcmpiA(longA, longB) == 0;
}

bool IsSameFolder(const char *nameA, const char *nameB)
{
    return IsSameObject(nameA, nameB, true);
}

bool IsSameFile(const char *nameA, const char *nameB)
{
    return IsSameObject(nameA, nameB, false);
}
