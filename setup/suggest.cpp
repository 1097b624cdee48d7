// Install-folder suggestion: Program Files, the 16-bit copy, the archive association, long names.
#include "setup/suggest.h"

#include <windows.h>

#include "common/names.h"
#include "common/old_copy.h"
#include "setup/setup_state.h"
#include "setup/trace.h"

// The association's command is taken apart in a buffer of this size.
const int ASSOCIATION_CHARS = 300;
// The Program Files value is read with this limit in bytes, the terminator included.
const DWORD PROGRAM_FILES_BYTES = 200;
// The source path up to the separator being expanded.
const int PREFIX_CHARS = TK_PATH_CHARS;

int GetProgramFilesDir(char *buffer)
{
    Trace("In get program files directory");
    HKEY key;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", &key) != ERROR_SUCCESS) {
        Trace("Failed to get registry key to Windows CurrentVersion");
        return 0;
    }
    // Read into a buffer of its own, so that a failed read leaves the caller's buffer unchanged.
    // One byte more than the limit keeps a value of exactly the limit terminated.
    char value[PROGRAM_FILES_BYTES + 1];
    DWORD size = PROGRAM_FILES_BYTES;
    int result = 0;
    if (RegQueryValueExA(key, "ProgramFilesDir", NULL, NULL, reinterpret_cast<BYTE *>(value), &size)
        == ERROR_SUCCESS) {
        value[size < PROGRAM_FILES_BYTES ? size : PROGRAM_FILES_BYTES] = '\0';
        lstrcpyA(buffer, value);
        Trace("Program Files Directory is: %s", buffer);
        result = 1;
    }
    RegCloseKey(key);
    return result;
}

void GetZipAssociation(char *buffer, int size)
{
    LONG length = size;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, "Tarvik\\shell\\open\\command", buffer, &length) == ERROR_SUCCESS)
        return;
    GetProfileStringA("extensions", "zip", "", buffer, size);
}

// Length of the root that ExpandLongPath copies unchanged, tracing which kind it found.
static int RootLength(const char *source)
{
    if (IsAsciiLetter((unsigned char)source[0]) && source[1] == ':') {
        if (IsSlash((unsigned char)source[2])) {
            Trace("path appears to start with c:\\");
            return 3;
        }
        Trace("path appears to start with c:...");
        return 2;
    }
    if (IsSlash((unsigned char)source[0]) && source[1] == source[0]) {
        const char *server = FindSeparator(source + 2);
        int length = lstrlenA(source);
        if (*server) {
            const char *share = FindSeparator(server + 1);
            if (*share)
                length = (int)(share - source) + 1;
        }
        Trace("path appears to start with \\...");
        return length;
    }
    return 0;
}

int ExpandLongPath(const char *source, char *result, int limit)
{
    Trace("zero out memory for storing longname");
    result[0] = '\0';
    Trace("zero out memory for short path");
    char prefix[PREFIX_CHARS];
    prefix[0] = '\0';

    int start = RootLength(source);
    // The root is copied as typed; one that does not fit the result fails like any other overflow.
    if (start > limit) {
        Trace("not enough room to expand the name");
        return 0;
    }
    lstrcpynA(result, source, start + 1);
    // A path that is all root ("\\server\share", "c:\") has no component to expand: a search for
    // it would report the share's name as a last part and append it a second time.
    if (source[start] == '\0') {
        Trace("the path is all root: nothing to expand");
        return 0;
    }

    WIN32_FIND_DATAA data;
    Trace("slsh scanning %s", source + start);
    const char *separator = FindSeparator(source + start);
    while (*separator) {
        int prefixLength = (int)(separator - source);
        if (prefixLength >= PREFIX_CHARS)
            return 0;  // a source longer than any path the system takes
        lstrcpynA(prefix, source, prefixLength + 1);
        Trace("expanding %s", prefix);
        HANDLE search = FindFirstFileA(prefix, &data);
        if (search == INVALID_HANDLE_VALUE) {
            Trace("%s not found", prefix);
            return 0;
        }
        Trace("%s found, expanded to %s", prefix, data.cFileName);
        FindClose(search);
        int resultLength = lstrlenA(result);
        if (resultLength + prefixLength > limit || resultLength + lstrlenA(data.cFileName) + 1 > limit) {
            Trace("not enough room to expand the name");
            return 0;
        }
        lstrcatA(result, data.cFileName);
        lstrcatA(result, "\\");
        start = prefixLength + 1;
        Trace("slsh scanning %s", source + start);
        separator = FindSeparator(source + start);
    }

    const char *lastPart = source + start;
    if (*FindChar(lastPart, '*') == '\0' && *FindChar(lastPart, '?') == '\0') {
        Trace("get the file's longname");
        HANDLE search = FindFirstFileA(source, &data);
        if (search == INVALID_HANDLE_VALUE) {
            Trace("Failed to find the file");
            return 0;
        }
        Trace("File exists");
        FindClose(search);
        // A last part "." is the folder itself, already expanded: Windows reports "." for it, Wine
        // the folder's own name; either way nothing is added.
        lastPart = lstrcmpA(data.cFileName, ".") == 0 || lstrcmpA(lastPart, ".") == 0 ? "" : data.cFileName;
    }
    Trace("Now we need to add the last part: %s", lastPart);
    if (lstrlenA(result) + lstrlenA(lastPart) > limit) {
        Trace("not enough room to expand the name");
        return 0;
    }
    lstrcatA(result, lastPart);
    return lstrlenA(result);
}

char *ToLongPath(char *path)
{
    char expanded[TK_PATH_CHARS];
    if (ExpandLongPath(path, expanded, TK_PATH_CHARS - 1))
        lstrcpyA(path, expanded);
    return path;
}

void SuggestInstallFolder()
{
    char *suggestion = setupState.suggestedDir;
    Trace("Getting Program Files Directory");
    // The value holds at most 200 characters, so "\Tarvik32" always fits the suggestion's buffer.
    if (GetProgramFilesDir(suggestion))
        lstrcatA(suggestion, "\\Tarvik");
    Trace("Will suggest %s unless it contains a 16-bit version of Tarvik", suggestion);
    if (!HasNo16BitCopy(suggestion))
        lstrcatA(suggestion, "32");
    Trace("Will suggest %s", suggestion);

    Trace("See if we have an existing association");
    char association[ASSOCIATION_CHARS];
    GetZipAssociation(association, sizeof association);
    if (association[0] == '\0')
        return;
    if (char *space = FindLastChar(association, ' '))
        *space = '\0';
    char *separator = FindLastSeparator(association);
    if (!separator)
        return;
    char name[7];
    lstrcpynA(name, separator + 1, sizeof name);  // the first six characters, or all of a shorter name
    if (lstrcmpiA(name, "tarvik") != 0)
        return;
    Trace("Found Tarvik as the associated .zip program");
    const char *folder = association[0] == '"' ? association + 1 : association;
    // Only an absolute folder is offered: a relative one ("sub\tarvik32.exe", "..\tarvik32.exe")
    // would be taken from whatever folder is current. It is judged with its separator, so that the
    // root of a drive (C:\tarvik32.exe gives C:) counts as absolute.
    separator[1] = '\0';
    int absolute = IsAbsoluteFolder(folder);
    *separator = '\0';
    // The association's folder has at most 298 characters; one that does not fit the suggestion's
    // buffer is not offered (it could not be typed into the dialog either).
    if (!absolute) {
        Trace("The associated folder %s is not absolute", folder);
    } else if (lstrlenA(folder) < TK_PATH_CHARS && HasNo16BitCopy(folder)) {
        lstrcpyA(suggestion, folder);
        Trace("Will Suggest %s as the install folder now", suggestion);
    }
    Trace("Getting longname of install folder");
    ToLongPath(suggestion);
    Trace("Longname is %s", suggestion);
}
